// A view that comes back by itself: an address that cannot be reached shows
// the shell's own page and is retried with backoff until it answers (in the
// background: the page, and the person's place in it, stays until the
// server takes connections; only its countdown changes); a
// refused certificate shows its reason and is never bypassed; a web process
// that dies (crash or memory limit) is reloaded, a few times a minute at most.
// A page that stops responding is never reloaded here: the person is asked
// (unresponsive.cpp).
#include <cstdio>
#include <string>

#include "core/browser/recovery.hpp"
#include "address_probe.hpp"
#include "backend.hpp"

namespace vireo::gtk {
namespace {

// Per view; owned by the view (g_object_set_data_full) and gone with it.
struct Recovery {
    std::string window;
    std::string product;
    RetrySchedule schedule;
    ReloadBudget reloads;
    std::string failing_uri;
    guint timer = 0;
    ObjectPtr<GCancellable> probing{g_cancellable_new()};  // background retries; cancelled with the view
    bool failed = false;                                   // the current load failed
    bool expect_own_page = false;                          // the next load is the shell's own page
    bool showing_own_page = false;                         // the current content is the shell's own page
    bool left_own_page = false;                            // the current load replaced the shell's own page
    bool focus_retry = false;                              // the own page being shown gets the focus on Retry

    ~Recovery() {
        g_cancellable_cancel(probing.get());
        if (timer != 0) g_source_remove(timer);
    }
};

Recovery& state(WebKitWebView* view) {
    return *static_cast<Recovery*>(g_object_get_data(G_OBJECT(view), "vireo-recovery"));
}

bool is_web_address(const char* uri) { return g_str_has_prefix(uri, "https://") || g_str_has_prefix(uri, "http://"); }

void retry_after(WebKitWebView* view, std::chrono::seconds delay);

// One retry: the address is loaded again once its server takes connections;
// until then the page stays and its countdown says when the next try is.
void retry(WebKitWebView* view) {
    Recovery& r = state(view);
    probe_address(r.failing_uri, r.probing.get(), [view](bool answers) {
        Recovery& r = state(view);
        if (!r.showing_own_page) return;  // the person or the page went elsewhere meanwhile
        if (answers) return webkit_web_view_load_uri(view, r.failing_uri.c_str());
        const auto delay = r.schedule.next();
        const std::string script = retry_notice_script(r.product, delay);
        webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
        retry_after(view, delay);
    });
}

void retry_after(WebKitWebView* view, std::chrono::seconds delay) {
    Recovery& r = state(view);
    if (r.timer != 0) g_source_remove(r.timer);
    r.timer = g_timeout_add_seconds(
        static_cast<guint>(delay.count()),
        [](gpointer v) -> gboolean {
            auto* view = static_cast<WebKitWebView*>(v);
            state(view).timer = 0;
            retry(view);
            return G_SOURCE_REMOVE;
        },
        view);
}

void show_own_page(WebKitWebView* view, std::string_view reason, bool certificate) {
    Recovery& r = state(view);
    std::optional<std::chrono::seconds> retry_in;
    if (!certificate) retry_in = r.schedule.next();
    const std::string html = unreachable_page_html({r.product, r.failing_uri, reason, certificate, retry_in});
    // Shown once the failed load has finished, so the load events that
    // follow belong to this page alone.
    struct Show {
        ObjectPtr<WebKitWebView> view;
        std::string html;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
            auto* show = static_cast<Show*>(p);
            Recovery& r = state(show->view.get());
            r.expect_own_page = true;
            webkit_web_view_load_alternate_html(show->view.get(), show->html.c_str(), r.failing_uri.c_str(), nullptr);
            return G_SOURCE_REMOVE;
        },
        new Show{retain(view), html}, [](gpointer p) { delete static_cast<Show*>(p); });
    if (r.timer != 0) g_source_remove(r.timer);
    r.timer = 0;
    if (!retry_in) return;
    retry_after(view, *retry_in);
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
    // Loads that were stopped or replaced are not failures of the address.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        error->domain == WEBKIT_POLICY_ERROR || !is_web_address(uri))
        return FALSE;
    Recovery& r = state(view);
    r.failed = true;
    r.failing_uri = uri;
    show_own_page(view, error->message, false);
    return TRUE;
}

std::string certificate_reason(GTlsCertificateFlags flags) {
    if (flags & G_TLS_CERTIFICATE_UNKNOWN_CA) return "The certificate is not signed by a trusted authority.";
    if (flags & G_TLS_CERTIFICATE_BAD_IDENTITY) return "The certificate does not belong to this address.";
    if (flags & G_TLS_CERTIFICATE_NOT_ACTIVATED) return "The certificate is not valid yet.";
    if (flags & G_TLS_CERTIFICATE_EXPIRED) return "The certificate has expired.";
    if (flags & G_TLS_CERTIFICATE_REVOKED) return "The certificate has been revoked.";
    if (flags & G_TLS_CERTIFICATE_INSECURE) return "The certificate uses an insecure algorithm.";
    return "The certificate is not valid.";
}

// The engine has already refused the certificate; this only says why.
gboolean on_tls_failed(WebKitWebView* view, gchar* uri, GTlsCertificate*, GTlsCertificateFlags flags, gpointer) {
    Recovery& r = state(view);
    r.failed = true;
    r.failing_uri = uri;
    show_own_page(view, certificate_reason(flags), true);
    return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    Recovery& r = state(view);
    if (event == WEBKIT_LOAD_STARTED) {
        // A load away from the own page that fails brings it back: the
        // person who pressed Retry (or waited on it) finds it focused again.
        if (r.expect_own_page) r.focus_retry = r.left_own_page && gtk_widget_has_focus(GTK_WIDGET(view));
        else r.left_own_page = r.showing_own_page;
        r.showing_own_page = r.expect_own_page;
        r.expect_own_page = false;
        r.failed = false;
        // Any other navigation (the Retry button, the page itself) replaces
        // the pending retry.
        if (!r.showing_own_page && r.timer != 0) {
            g_source_remove(r.timer);
            r.timer = 0;
        }
    } else if (event == WEBKIT_LOAD_FINISHED && r.showing_own_page && r.focus_retry) {
        r.focus_retry = false;
        webkit_web_view_evaluate_javascript(view, kFocusRetryScript.data(),
                                            static_cast<gssize>(kFocusRetryScript.size()), nullptr, nullptr, nullptr,
                                            nullptr, nullptr);
    } else if (event == WEBKIT_LOAD_FINISHED && !r.failed && !r.showing_own_page) {
        r.schedule.reset();
    }
}

void on_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    Recovery& r = state(view);
    const char* what = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit" : "crashed";
    if (!r.reloads.take(ReloadBudget::Clock::now())) {
        std::fprintf(stderr,
                     "vireo: the web process of window '%s' %s again; not reloading it (%zu reloads in the "
                     "last minute)\n",
                     r.window.c_str(), what, ReloadBudget::kReloads);
        return;
    }
    std::fprintf(stderr, "vireo: the web process of window '%s' %s; reloading the page\n", r.window.c_str(), what);
    webkit_web_view_reload(view);
}

}  // namespace

void watch_failures(WebKitWebView* view, std::string_view window, std::string_view product) {
    auto* r = new Recovery{};
    r->window = window;
    r->product = product;
    g_object_set_data_full(G_OBJECT(view), "vireo-recovery", r, [](gpointer p) { delete static_cast<Recovery*>(p); });
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
    g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_failed), nullptr);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_process_ended), nullptr);
    ask_when_unresponsive(view);
}

}  // namespace vireo::gtk
