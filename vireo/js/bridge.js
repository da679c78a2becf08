// The command bridge's page side: window.__VIREO_INTERNALS__.invoke(cmd, args)
// sends {cmd, callback, error, key, payload} through the channel the shell's
// web-process extension put on this document, and returns a promise that
// settles with the native answer. The channel is called as
// channel(json, callback[, bytes]) and calls back with whether the call
// succeeded and the answer as JSON text. Everything it relies on is
// captured before any page script runs, so a page cannot intercept the key.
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
      var settle = function (ok, json) {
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

  defineProperty(window, "__VIREO_INTERNALS__", {
    value: freeze({ invoke: invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
