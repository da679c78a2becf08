// The command bridge's page side: window.__VIREO_INTERNALS__.invoke(cmd, args)
// sends {cmd, callback, error, key, payload} through the channel the shell's
// web-process extension put on this document, and returns a promise that
// settles with the native answer. The channel is called as
// channel(json, callback[, bytes]) and calls back with whether the call
// succeeded and the answer as JSON text. Everything it relies on is
// captured before any page script runs, so a page cannot intercept the key.
// A command that answers bytes calls back with a third value, a Uint8Array
// (or an ArrayBuffer), and the promise resolves with a Uint8Array.
// listen/unlisten carry events from native code and other pages (below).
(function () {
  "use strict";
  var channel = window.__vireo_channel;
  delete window.__vireo_channel;
  if (typeof channel !== "function") return;

  // The key is Z85 text, which needs no escaping inside a JSON string. The
  // message is written as text rather than through an object, so no page
  // hook on objects (toJSON, setters) ever sees it.
  var keyField = ',"key":"@@VIREO_KEY@@"';
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var Promise_ = Promise;
  var ArrayBuffer_ = ArrayBuffer;
  var Uint8Array_ = Uint8Array;
  var isView = ArrayBuffer.isView;
  var defineProperty = Object.defineProperty;
  var freeze = Object.freeze;
  var next = 0;

  function invoke(cmd, args) {
    // A command name that is not text cannot be written as a call.
    return new Promise_(function (resolve, reject) {
      if (typeof cmd !== "string") {
        reject("invoke: the command name must be a string, got " + typeof cmd);
        return;
      }
      var callback = next++;
      var error = next++;
      var payload = args === undefined ? {} : args;
      var bytes = payload instanceof ArrayBuffer_ || isView(payload);
      var message = '{"cmd":' + stringify(cmd) + ',"callback":' + callback + ',"error":' + error + keyField;
      var text = bytes ? undefined : stringify(payload);
      if (text !== undefined) message += ',"payload":' + text;
      message += "}";
      // A bytes answer comes as a third value, a Uint8Array (or an
      // ArrayBuffer, viewed as one).
      var settle = function (ok, json, bytes) {
        if (ok && (bytes instanceof Uint8Array_ || bytes instanceof ArrayBuffer_)) {
          resolve(bytes instanceof Uint8Array_ ? bytes : new Uint8Array_(bytes));
          return;
        }
        var value = null;
        try {
          value = parse(json);
        } catch (e) {}
        if (ok) resolve(value);
        else reject(value);
      };
      // Only the values passed cross into native code: no bytes, no third.
      if (bytes) channel(message, settle, payload);
      else channel(message, settle);
    });
  }

  // Events. Each document has a random id; its listeners' events come in
  // order through one long-poll at a time on this same channel
  // ("plugin:__VIREO_CHANNEL__|fetch"), as JSON values.
  var Map_ = Map;
  var logError = console.error.bind(console);
  var idBytes = new Uint8Array(16);
  crypto.getRandomValues(idBytes);
  var documentId = "";
  for (var i = 0; i < idBytes.length; i++) documentId += (idBytes[i] + 256).toString(16).slice(1);
  var listeners = new Map_();
  var polling = false;

  function poll() {
    if (polling || listeners.size === 0) return;
    polling = true;
    invoke("plugin:__VIREO_CHANNEL__|fetch", { document: documentId }).then(
      function (events) {
        polling = false;
        for (var i = 0; i < events.length; i++) {
          var handler = listeners.get(events[i].id);
          if (!handler) continue;
          try {
            handler({ event: events[i].event, id: events[i].id, payload: events[i].payload });
          } catch (e) {
            logError(e);
          }
        }
        poll();
      },
      function () {
        polling = false;
      }
    );
  }

  // listen(event, handler) resolves with the listener's id once it is
  // registered; unlisten(event, id) removes it.
  function listen(event, handler) {
    if (typeof handler !== "function") {
      return new Promise_(function (resolve, reject) {
        reject("listen: the handler must be a function");
      });
    }
    return invoke("plugin:event|listen", { event: event, document: documentId }).then(function (id) {
      listeners.set(id, handler);
      poll();
      return id;
    });
  }

  function unlisten(event, id) {
    listeners.delete(id);
    return invoke("plugin:event|unlisten", { event: event, id: id });
  }

  defineProperty(window, "__VIREO_INTERNALS__", {
    value: freeze({ invoke: invoke, listen: listen, unlisten: unlisten }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
