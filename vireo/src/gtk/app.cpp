// The GTK backend's Host hooks: GTK's main loop, and each configured window
// made with its web context and browser view.
#include <cstdlib>

#include "core/bridge/app_origin.hpp"
#include "core/desktop/activation.hpp"
#include "backend.hpp"
#include "print.hpp"

namespace vireo {

// The order matters: the session bus is settled before GTK starts, and the display is open before
// the host is built, since its windows need one. Without a display the builder is never consumed
// by build.
Result<void> Builder::run(Context context) && {
    gtk::start_no_session_bus();
    // Read before GTK opens the display, which takes the launcher's token for
    // this process's own first window.
    std::string launch_token = launch_activation_token([](const char* name) { return std::getenv(name); });
    if (!gtk::open_display(context.config())) return fail("cannot open a display: GTK could not be initialised");
    return run_host<gtk::Backend>(std::move(*this).build(std::move(context)), std::move(launch_token));
}

namespace gtk {

void Backend::run_loop() {
    // Returns after quit_loop. gtk_main gives up the main context as it ends, hence the acquire
    // that follows.
    gtk_main();
    // The main thread keeps the main context from here on, so replies from
    // worker threads queue there and never run on those threads.
    g_main_context_acquire(g_main_context_default());
}

void Backend::quit_loop() { gtk_main_quit(); }

// Can be called from a worker thread: GLib locks the context while adding the source, and `fn`
// runs later on the main loop, ahead of default-priority events.
void Backend::post(std::function<void()> fn) {
    struct Task {
        Backend* backend;
        std::function<void()> fn;
    };
    // The idle source owns the task and frees it once it has run.
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer data) -> gboolean {
            auto* task = static_cast<Task*>(data);
            task->backend->guard(task->fn);
            return G_SOURCE_REMOVE;
        },
        new Task{this, std::move(fn)}, [](gpointer data) { delete static_cast<Task*>(data); });
}

// Builds the window in dependent steps: web context, toplevel, view, then the handlers, and only
// then the first load. A failed context returns before any widget exists.
Result<void> Backend::open_window(const WindowConfig& config) {
    auto context = web_context_for(config);
    if (!context) return Error{context.error()};
    auto record = std::make_unique<Window>();
    record->label = config.label;
    // Only the address is kept, so `config` must outlive the record.
    record->config = &config;
    record->origin = window_origin(config, /*windows_form=*/false);
    record->window = create_window(config, shell().context.default_icon());
    follow_desktop_color_scheme(*this);
    record->view = create_webview(*this, *context, config);
    if (record->view == nullptr) return fail("cannot create the browser view of window " + config.label);
    // A borrowed pointer for `find`. It stays right when the record is moved below, because moving
    // a unique_ptr leaves the Window where it is.
    g_object_set_data(G_OBJECT(record->view), "vireo-window", record.get());
    // Must come before guard_close, whose delete-event handler returns TRUE and so stops handlers
    // connected after it.
    emit_window_events(*this, record->window, config.label);
    watch_failures(record->view, config.label, shell().context.config().product_name.value_or(config.title));
    ask_permissions(*this, record->view);
    show_notifications(*this, record->view);
    record->content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(record->content), GTK_WIDGET(record->view), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(record->window), record->content);
    // These take the record itself, so window, view and content are filled in first.
    add_browser_keys(*record);
    handle_page_print(*record);
    guard_close(*record);
    watch_downloads(*record);
    follow_fullscreen(*record);
    keep_focus_in_page(*record);
    g_signal_connect(
        record->window, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
            auto* backend = static_cast<Backend*>(self);
            Window* closed = backend->find_window_if<Window>([&](const Window& w) { return w.window == widget; });
            // The label is read before window_closed is given the record, which may not outlast
            // that call.
            if (closed != nullptr) backend->menus_.window_closed(closed->label);
            backend->window_closed(closed);
        }),
        this);
    // A hidden window still gets its content shown, so showing the toplevel later is enough to
    // reveal the view.
    if (config.visible) gtk_widget_show_all(record->window);
    else gtk_widget_show_all(record->content);
    // Loaded only now, so the handlers above see the first page's events too.
    webkit_web_view_load_uri(record->view, window_address(config.url).c_str());
    Window& kept = static_cast<Window&>(keep_window(std::move(record)));
    menus_.window_opened(kept);
    return {};
}

const Window* Backend::find(WebKitWebView* view) const {
    return static_cast<const Window*>(g_object_get_data(G_OBJECT(view), "vireo-window"));
}

// Windows with equal keys share one context, and with it their profile. The key is the folder, or
// "\n" for incognito, plus a line for the proxy: incognito through P gives "\n\nP". `config`
// reaches create_web_context only for the first window of a key, so a setting that must differ
// between windows belongs in the key. The map keeps ownership; the pointer returned is good until
// release_engine. A failure is not stored, so the next window tries again.
Result<WebKitWebContext*> Backend::web_context_for(const WindowConfig& config) {
    const std::string data_dir = config.incognito ? std::string() : profile_folder(config);
    std::string key = config.incognito ? std::string("\n") : data_dir;
    if (config.proxy_url) key += "\n" + config.proxy_url->text;
    auto it = contexts_.find(key);
    if (it != contexts_.end()) return it->second.get();
    auto context = create_web_context(*this, data_dir, config);
    if (!context) return Error{context.error()};
    return contexts_.emplace(key, std::move(*context)).first->second.get();
}

// Runs `script` as the body of an async function, so it must `return` its value, and a returned
// promise is awaited. `done` gets JSON text: "return 1 + 1" gives "2".
void Backend::evaluate_in(HostWindow& window, std::string script, std::function<void(Result<std::string>)> done) {
    auto* callback = new std::function<void(Result<std::string>)>(std::move(done));
    webkit_web_view_call_async_javascript_function(
        static_cast<Window&>(window).view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // GLib carries only a raw pointer, so the callback was put on the heap; taking it back
            // here frees it on both the failure and the success path.
            std::unique_ptr<std::function<void(Result<std::string>)>> cb(
                static_cast<std::function<void(Result<std::string>)>*>(data));
            GError* raw = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result,
                                                                                    &raw);
            ErrorPtr error(raw);
            if (!value) {
                (*cb)(vireo::fail(error ? error->message : "script failed"));
                return;
            }
            auto owned = adopt(value);
            // undefined has no JSON form, so it is reported as "null", as is a value that cannot
            // be converted.
            GCharPtr json(jsc_value_is_undefined(value) ? g_strdup("null") : jsc_value_to_json(value, 0));
            (*cb)(std::string(json ? json.get() : "null"));
        },
        callback);
}

}  // namespace gtk
}  // namespace vireo
