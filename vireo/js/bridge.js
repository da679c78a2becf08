// The command bridge's page side: window.__VIREO_INTERNALS__.invoke(cmd, args)
// sends {cmd, callback, error, key, payload} through the channel the shell's
// web-process extension put on this document, and returns a promise that
// settles with the native answer. Everything it relies on is captured before
// any page script runs, so a page cannot intercept the key.
(function () {
  "use strict";
  var channel = window.__vireo_channel;
  delete window.__vireo_channel;
  if (typeof channel !== "function") return;

  var key = "@@VIREO_KEY@@";
  var stringify = JSON.stringify;
  var Promise_ = Promise;
  var ArrayBuffer_ = ArrayBuffer;
  var isView = ArrayBuffer.isView;
  var defineProperty = Object.defineProperty;
  var freeze = Object.freeze;
  var create = Object.create;
  var next = 0;

  function invoke(cmd, args) {
    return new Promise_(function (resolve, reject) {
      var callback = next++;
      var error = next++;
      // Not null: the engine's native-function glue turns each argument into
      // an object, and null would throw (with a costly stack trace) there.
      var bytes = false;
      var payload = args === undefined ? {} : args;
      if (payload instanceof ArrayBuffer_ || isView(payload)) {
        bytes = payload;
        payload = null;
      }
      // No prototype: a page-defined Object.prototype.toJSON never sees the key.
      var message = create(null);
      message.cmd = cmd;
      message.callback = callback;
      message.error = error;
      message.key = key;
      message.payload = payload;
      channel(
        stringify(message),
        bytes,
        function (ok, value) {
          if (ok) resolve(value);
          else reject(value);
        }
      );
    });
  }

  defineProperty(window, "__VIREO_INTERNALS__", {
    value: freeze({ invoke: invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
