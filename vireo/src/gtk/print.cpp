// The system print dialog for a page: from the person's Ctrl+P, and from the
// page's window.print(), which the engine hands to the view's `print` signal.
// A page that calls print() again as soon as the dialog is gone is kept
// quiet for a while (DialogThrottle), so the person can get at the window,
// and a window whose close was asked for opens no new dialog.
//   https://webkitgtk.org/reference/webkit2gtk/stable/signal.WebView.print.html
#include "print.hpp"

#include "core/browser/dialog_throttle.hpp"

namespace vireo::gtk {
namespace {

constexpr char kThrottle[] = "vireo-print-throttle";

// Runs the dialog (a nested main loop); printing goes on after the dialog
// closes, so the operation keeps itself until it has finished. True when the
// person printed.
bool run_dialog(WebKitPrintOperation* operation, GtkWidget* window) {
    if (webkit_print_operation_run_dialog(operation, GTK_WINDOW(window)) != WEBKIT_PRINT_OPERATION_RESPONSE_PRINT)
        return false;
    g_signal_connect(g_object_ref(operation), "finished", G_CALLBACK(g_object_unref), nullptr);
    return true;
}

DialogThrottle& throttle_of(WebKitWebView* view) {
    auto* throttle = static_cast<DialogThrottle*>(g_object_get_data(G_OBJECT(view), kThrottle));
    if (throttle == nullptr) {
        throttle = new DialogThrottle;
        g_object_set_data_full(G_OBJECT(view), kThrottle, throttle,
                               [](gpointer p) { delete static_cast<DialogThrottle*>(p); });
    }
    return *throttle;
}

gboolean on_page_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer window) {
    DialogThrottle& throttle = throttle_of(view);
    // Handled either way: the engine's own handler would open the dialog.
    if (close_pending(GTK_WIDGET(window)) || !throttle.may_open(DialogThrottle::Clock::now())) return TRUE;
    if (run_dialog(operation, GTK_WIDGET(window))) throttle.used();
    else throttle.dismissed(DialogThrottle::Clock::now());
    return TRUE;
}

}  // namespace

void print_page(Window& w) {
    auto operation = adopt(webkit_print_operation_new(w.view));
    run_dialog(operation.get(), w.window);
}

void handle_page_print(Window& w) { g_signal_connect(w.view, "print", G_CALLBACK(on_page_print), w.window); }

}  // namespace vireo::gtk
