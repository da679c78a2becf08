// Hands primary clicks on new-tab links to web, mail and telephone addresses
// to the system: the click is cancelled and plugin:opener|open_url is sent
// with the link's address. Injected at document start after the bridge, so
// this listener is the first bubble-phase click listener on the window.
(function () {
  "use strict";
  var schemes = ["http:", "https:", "mailto:", "tel:"];

  function anchorOf(event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length; i++) {
      var name = path[i].nodeName;
      if (typeof name === "string" && name.toUpperCase() === "A") return path[i];
    }
    return null;
  }

  window.addEventListener("click", function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var anchor = anchorOf(event);
    if (anchor === null || !anchor.href) return;
    if (anchor.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    var url;
    try {
      url = new URL(anchor.href);
    } catch (e) {
      return;
    }
    if (schemes.indexOf(url.protocol) < 0) return;
    event.preventDefault();
    // Not awaited: a refusal surfaces as an unhandled rejection in the page.
    window.__VIREO_INTERNALS__.invoke("plugin:opener|open_url", { url: url.href });
  });
})();
