// The GTK main loop: builds the configured windows when the loop is ready and
// ends the process when the last of them closes.
#include <cstdlib>

#include "../core/app_origin.hpp"
#include "../core/os.hpp"
#include "gtk.backend.hpp"
#include "vireo/fatal.hpp"
#include "vireo/names.hpp"

namespace vireo {

Result<void> Builder::run(Context context) && {
    // GTK's own command-line parsing is not used: the program takes no options.
    if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open a display: GTK could not be initialised");
    // Shell and backend live until the process ends; a normal close never
    // returns from here.
    auto built = std::move(*this).build(std::move(context));
    if (!built) return Error{built.error()};
    static std::unique_ptr<Shell> shell = std::move(built).value();
    static gtk::Backend backend(*shell);
    return backend.run();
}

namespace gtk {

Result<void> Backend::run() {
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer self) -> gboolean {
            auto* backend = static_cast<Backend*>(self);
            backend->guard([&] { backend->on_ready(); });
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
    gtk_main();
    if (failure_) std::rethrow_exception(failure_);
    // The last window closed: nothing can refuse the exit request. The exit
    // order: the main thread keeps the main context, so replies from worker
    // threads queue there and never run on those threads; the worker pool
    // stops (running commands finish while the shell they use is alive,
    // queued ones are dropped and answered); then the web contexts go, which
    // lets the engine's processes finish their writes; then the process ends.
    g_main_context_acquire(g_main_context_default());
    shell_.pool.stop();
    contexts_.clear();
    std::exit(0);
}

void Backend::abort_loop(std::exception_ptr error) {
    if (!failure_) failure_ = std::move(error);
    gtk_main_quit();
}

void Backend::on_ready() {
    for (const WindowConfig& config : shell_.context.config().app.windows) {
        if (!config.create) continue;
        // Whatever stops a configured window from being made is reported as
        // a set-up failure.
        try {
            open_window(config);
        } catch (const FatalError&) {
            throw;
        } catch (const std::exception& e) {
            fatal(std::string(kSetupFailed) + e.what());
        }
    }
    ready_ = true;
    if (windows_.empty()) {
        gtk_main_quit();
        return;
    }
    for (auto& hook : shell_.setup) hook(*this);
}

void Backend::open_window(const WindowConfig& config) {
    WebKitWebContext* context = web_context_for(config);
    auto record = std::make_unique<Window>();
    record->label = config.label;
    record->config = &config;
    record->origin = window_origin(config, /*windows_form=*/false);
    record->window = create_window(config, shell_.context.default_icon());
    record->view = create_webview(*this, context, config);
    if (record->view == nullptr)
        fatal(std::string(kSetupFailed) + "cannot create the browser view of window " + config.label);
    g_object_set_data(G_OBJECT(record->view), "vireo-window", record.get());
    emit_window_events(*this, record->window, config.label);
    watch_failures(record->view, config.label, shell_.context.config().product_name.value_or(config.title));
    gtk_container_add(GTK_CONTAINER(record->window), GTK_WIDGET(record->view));
    g_signal_connect(record->window, "destroy", G_CALLBACK(+[](GtkWidget* w, gpointer self) {
                         static_cast<Backend*>(self)->window_closed(w);
                     }),
                     this);
    if (config.visible) gtk_widget_show_all(record->window);
    else gtk_widget_show(GTK_WIDGET(record->view));
    webkit_web_view_load_uri(record->view, view_address(config.url).c_str());
    windows_.push_back(std::move(record));
}

void Backend::window_closed(GtkWidget* window) {
    std::erase_if(windows_, [&](const auto& w) { return w->window == window; });
    if (windows_.empty() && ready_) gtk_main_quit();
}

const Window* Backend::find(WebKitWebView* view) const {
    return static_cast<const Window*>(g_object_get_data(G_OBJECT(view), "vireo-window"));
}

WebKitWebContext* Backend::web_context_for(const WindowConfig& config) {
    std::string data_dir;
    if (!config.incognito) {
        if (config.data_directory) {
            data_dir = *config.data_directory;
        } else {
            auto home = os::user_data_home();
            if (!home) fatal(std::string(kSetupFailed) + home.error());
            data_dir = *home + "/" + shell_.context.config().identifier;
        }
    }
    std::string key = config.incognito ? std::string("\n") : data_dir;
    if (config.proxy_url) key += "\n" + config.proxy_url->text;
    auto it = contexts_.find(key);
    if (it != contexts_.end()) return it->second.get();
    auto context = create_web_context(*this, data_dir, config);
    if (!context) fatal(std::string(kSetupFailed) + context.error());
    return contexts_.emplace(key, std::move(*context)).first->second.get();
}

void Backend::evaluate(std::string_view label, std::string script,
                       std::function<void(Result<std::string>)> done) {
    const Window* target = find(label);
    if (target == nullptr) {
        done(fail("no window labelled " + std::string(label)));
        return;
    }
    auto* callback = new std::function<void(Result<std::string>)>(std::move(done));
    webkit_web_view_call_async_javascript_function(
        target->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(Result<std::string>)>> cb(
                static_cast<std::function<void(Result<std::string>)>*>(data));
            GError* raw = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &raw);
            ErrorPtr error(raw);
            if (!value) {
                (*cb)(vireo::fail(error ? error->message : "script failed"));
                return;
            }
            auto owned = adopt(value);
            GCharPtr json(jsc_value_is_undefined(value) ? g_strdup("null") : jsc_value_to_json(value, 0));
            (*cb)(std::string(json ? json.get() : "null"));
        },
        callback);
}

}  // namespace gtk
}  // namespace vireo
