// Which site a view's permission requests and notifications come from: the
// document the engine last committed in the view's main frame, recorded at
// its commit. The view's current address is not used: during a pending
// navigation it already names the document being loaded, while the one
// asking is still the old one. While a navigation is pending, and for
// documents whose origin is opaque, there is no requesting site, and requests
// are denied.
//   https://webkitgtk.org/reference/webkit2gtk/stable/signal.WebView.load-changed.html
#include <memory>
#include <string>

#include "backend.hpp"

namespace vireo::gtk {
namespace {

constexpr const char* kKey = "vireo-requesting-site";

struct Tracked {
    std::string committed;  // the committed document's address, as the engine gave it
    bool pending = false;   // a main-frame navigation has started and not yet committed or ended
};

Tracked* tracked(WebKitWebView* view) { return static_cast<Tracked*>(g_object_get_data(G_OBJECT(view), kKey)); }

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    Tracked* t = tracked(view);
    if (t == nullptr) return;
    switch (event) {
    case WEBKIT_LOAD_STARTED:
    case WEBKIT_LOAD_REDIRECTED: t->pending = true; return;
    case WEBKIT_LOAD_COMMITTED: {
        // At commit the view's address is the new document's.
        const char* uri = webkit_web_view_get_uri(view);
        t->committed = uri != nullptr ? uri : "";
        t->pending = false;
        return;
    }
    case WEBKIT_LOAD_FINISHED: t->pending = false; return;  // also after a failed load
    }
}

}  // namespace

void track_requesting_site(WebKitWebView* view) {
    if (tracked(view) != nullptr) return;
    g_object_set_data_full(G_OBJECT(view), kKey, new Tracked{}, [](gpointer p) { delete static_cast<Tracked*>(p); });
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

std::optional<DocumentSite> committed_site(WebKitWebView* view) {
    const Tracked* t = tracked(view);
    if (t == nullptr) return std::nullopt;
    return document_site(t->committed);
}

std::optional<DocumentSite> requesting_site(WebKitWebView* view) {
    const Tracked* t = tracked(view);
    if (t == nullptr) return std::nullopt;
    return vireo::requesting_site(t->committed, t->pending);
}

}  // namespace vireo::gtk
