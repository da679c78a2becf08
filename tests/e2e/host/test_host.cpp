// The shell under test: morvela's context and command table, with the
// windows given on the command line, plus a control channel for the tests.
//   test_host '<JSON array of window descriptions>'
// Requests on stdin, one JSON object a line:
//   {"id": 1, "op": "eval", "window": "main", "script": "return 1 + 1"}
//   {"id": 2, "op": "dark", "on": true}   (GTK's dark preference, at run time)
//   {"id": 3, "op": "emit", "event": "x", "payload": 1[, "target": "main"]}   (native code emits)
//   {"id": 4, "op": "native-events"}   (what native listeners saw)
//   {"id": 5, "op": "keep-open", "on": true}   (the close-requested listener keeps windows open)
//   {"id": 6, "op": "granted"}   (the names of the commands the permission table grants)
//   {"id": 7, "op": "find-bar"}   ({visible, status}: the find bar and the text it shows)
//   {"id": 8, "op": "spelling"}   ({enabled, languages}: the view's spell checking)
//   {"id": 9, "op": "widgets"}   (the shell's bars and questions: see shell_widgets)
//   {"id": 10, "op": "view-settings"}   (what the first view's settings and website policies allow)
//   {"id": 10, "op": "press", "name": "vireo-permission-question", "label": "Allow"}
//        (clicks a bar's button, where no input device can: the Wayland tests)
//   {"id": 10, "op": "view-offset", "title": "..."}   ([x, y]: where that window's view starts in it)
//   {"id": 10, "op": "snapshot", "path": "/x.png"}   (the view as the engine paints it, selection included)
// Besides morvela's command table it has `plugin:test-slow|wait`, a slow
// command on the worker pool that local pages may call.
// Answers and events on stdout, one JSON object a line:
//   {"event": "ready"}  {"id": 1, "ok": true, "value": 2}  {"id": 1, "ok": false, "error": "..."}
#include <gio/gio.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <thread>
#include <nlohmann/json.hpp>

#include "generated.hpp"
#include "lib.hpp"
#include "vireo/app.hpp"
#include "vireo/fatal.hpp"
#include "vireo/opener.hpp"
#include "buildtime/window_reader.hpp"

namespace {

using nlohmann::json;

void emit(const json& line) {
    std::string text = line.dump() + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// What the native listeners saw, and whether the close-requested listener
// keeps windows open.
json g_native_events = json::array();
bool g_keep_open = false;

// The first widget under the shell's windows that `match` accepts.
template <class Match>
GtkWidget* find_widget(GtkWidget* widget, const Match& match) {
    if (match(widget)) return widget;
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* c = children; c != nullptr && found == nullptr; c = c->next)
        found = find_widget(GTK_WIDGET(c->data), match);
    g_list_free(children);
    return found;
}

template <class Match>
GtkWidget* find_in_windows(const Match& match) {
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* w = windows; w != nullptr && found == nullptr; w = w->next)
        found = find_widget(GTK_WIDGET(w->data), match);
    g_list_free(windows);
    return found;
}

GtkWidget* named(const char* name) {
    return find_in_windows([&](GtkWidget* w) { return g_strcmp0(gtk_widget_get_name(w), name) == 0; });
}

json find_bar_state() {
    GtkWidget* bar = named("vireo-find-bar");
    GtkWidget* status = named("vireo-find-status");
    return {{"visible", bar != nullptr && gtk_widget_get_mapped(bar)},
            {"status", status != nullptr ? gtk_label_get_text(GTK_LABEL(status)) : ""}};
}

json spelling_state() {
    GtkWidget* view = find_in_windows([](GtkWidget* w) { return WEBKIT_IS_WEB_VIEW(w); });
    if (view == nullptr) return nullptr;
    WebKitWebContext* context = webkit_web_view_get_context(WEBKIT_WEB_VIEW(view));
    json languages = json::array();
    if (const gchar* const* loaded = webkit_web_context_get_spell_checking_languages(context))
        for (; *loaded != nullptr; ++loaded) languages.push_back(*loaded);
    return {{"enabled", webkit_web_context_get_spell_checking_enabled(context) != FALSE}, {"languages", languages}};
}

json view_settings() {
    GtkWidget* widget = find_in_windows([](GtkWidget* w) { return WEBKIT_IS_WEB_VIEW(w); });
    if (widget == nullptr) return nullptr;
    WebKitWebView* view = WEBKIT_WEB_VIEW(widget);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    WebKitWebsitePolicies* policies = webkit_web_view_get_website_policies(view);
    const char* autoplay = "none";
    if (policies != nullptr) {
        switch (webkit_website_policies_get_autoplay_policy(policies)) {
        case WEBKIT_AUTOPLAY_ALLOW: autoplay = "allow"; break;
        case WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND: autoplay = "allow-without-sound"; break;
        case WEBKIT_AUTOPLAY_DENY: autoplay = "deny"; break;
        }
    }
    return {{"webrtc", webkit_settings_get_enable_webrtc(settings) != FALSE},
            {"media_stream", webkit_settings_get_enable_media_stream(settings) != FALSE},
            {"gesture_required", webkit_settings_get_media_playback_requires_user_gesture(settings) != FALSE},
            {"autoplay", autoplay},
            {"developer_extras", webkit_settings_get_enable_developer_extras(settings) != FALSE},
            {"open_windows", webkit_settings_get_javascript_can_open_windows_automatically(settings) != FALSE}};
}

// Whether `widget` is mapped and has had its first size allocation: until
// the layout after it was shown it keeps GTK's placeholder (-1, -1, 1x1),
// and a point computed from that misses it.
bool laid_out(GtkWidget* widget) {
    GtkAllocation box;
    gtk_widget_get_allocation(widget, &box);
    return gtk_widget_get_mapped(widget) && box.x >= 0 && box.y >= 0 && box.width > 1 && box.height > 1;
}

// Collects the visible labels and buttons under `widget`; a button's centre
// is given in its toplevel's coordinates, where real input can aim. The
// items of a menu bar count as buttons, labelled with their text. `ready`
// turns false when a button has no place yet.
void collect(GtkWidget* widget, GtkWidget* toplevel, json& texts, json& buttons, bool& ready) {
    if (!gtk_widget_is_visible(widget)) return;
    if (GTK_IS_LABEL(widget)) texts.push_back(gtk_label_get_text(GTK_LABEL(widget)));
    const bool menu_item = GTK_IS_MENU_ITEM(widget);
    if (GTK_IS_BUTTON(widget) || menu_item) {
        GtkAllocation box;
        gtk_widget_get_allocation(widget, &box);
        int x = 0, y = 0;
        ready = gtk_widget_translate_coordinates(widget, toplevel, box.width / 2, box.height / 2, &x, &y) &&
                laid_out(widget) && ready;
        const char* label = nullptr;
        if (!menu_item) label = gtk_button_get_label(GTK_BUTTON(widget));
        else if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget)); GTK_IS_LABEL(child))
            label = gtk_label_get_text(GTK_LABEL(child));
        buttons.push_back({{"label", label != nullptr ? label : ""},
                           {"x", x},
                           {"y", y},
                           {"sensitive", gtk_widget_is_sensitive(widget) == TRUE}});
        if (!menu_item) return;
    }
    if (!GTK_IS_CONTAINER(widget)) return;
    struct Walk {
        GtkWidget* toplevel;
        json* texts;
        json* buttons;
        bool* ready;
    } walk{toplevel, &texts, &buttons, &ready};
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
            auto* w = static_cast<Walk*>(data);
            collect(child, w->toplevel, *w->texts, *w->buttons, *w->ready);
        },
        &walk);
}

// The widgets the shell puts around its views, found by their "vireo-"
// names: [{"name", "window" (its title), "texts": [...], "buttons": [{"label", "x", "y", "sensitive"}],
// "laid_out": whether it and its buttons have their places, so the points can be clicked}].
json shell_widgets() {
    json found = json::array();
    std::function<void(GtkWidget*, GtkWidget*)> search = [&](GtkWidget* widget, GtkWidget* toplevel) {
        const char* name = gtk_widget_get_name(widget);
        if (name != nullptr && g_str_has_prefix(name, "vireo-") && gtk_widget_is_visible(widget)) {
            json texts = json::array(), buttons = json::array();
            bool ready = laid_out(widget);
            collect(widget, toplevel, texts, buttons, ready);
            const char* title = gtk_window_get_title(GTK_WINDOW(toplevel));
            found.push_back({{"name", name},
                             {"window", title != nullptr ? title : ""},
                             {"texts", texts},
                             {"buttons", buttons},
                             {"laid_out", ready}});
            return;
        }
        if (!GTK_IS_CONTAINER(widget)) return;
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* it = children; it != nullptr; it = it->next) search(GTK_WIDGET(it->data), toplevel);
        g_list_free(children);
    };
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* it = toplevels; it != nullptr; it = it->next) search(GTK_WIDGET(it->data), GTK_WIDGET(it->data));
    g_list_free(toplevels);
    return found;
}

// The button labelled `label` in the first shown widget named `name`.
GtkWidget* bar_button(const std::string& name, const std::string& label) {
    GtkWidget* bar = find_in_windows(
        [&](GtkWidget* w) { return gtk_widget_is_visible(w) && g_strcmp0(gtk_widget_get_name(w), name.c_str()) == 0; });
    if (bar == nullptr) return nullptr;
    return find_widget(bar, [&](GtkWidget* w) {
        return GTK_IS_BUTTON(w) && g_strcmp0(gtk_button_get_label(GTK_BUTTON(w)), label.c_str()) == 0;
    });
}

// Where the view of the window titled `title` starts in that window (the
// shell's bars above it move it down): [x, y], or null.
json view_offset(const std::string& title) {
    json found;
    std::function<void(GtkWidget*, GtkWidget*)> search = [&](GtkWidget* widget, GtkWidget* toplevel) {
        if (WEBKIT_IS_WEB_VIEW(widget)) {
            int x = 0, y = 0;
            if (gtk_widget_translate_coordinates(widget, toplevel, 0, 0, &x, &y)) found = json::array({x, y});
            return;
        }
        if (!GTK_IS_CONTAINER(widget)) return;
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* it = children; it != nullptr && found.is_null(); it = it->next)
            search(GTK_WIDGET(it->data), toplevel);
        g_list_free(children);
    };
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* it = toplevels; it != nullptr; it = it->next) {
        const char* name = gtk_window_get_title(GTK_WINDOW(it->data));
        if (name != nullptr && title == name) search(GTK_WIDGET(it->data), GTK_WIDGET(it->data));
    }
    g_list_free(toplevels);
    return found;
}

void handle_request(vireo::App& app, const std::string& line) {
    json request = json::parse(line, nullptr, false);
    if (!request.is_object()) return emit({{"ok", false}, {"error", "bad request"}});
    json id = request.value("id", json());
    std::string op = request.value("op", "");
    if (op == "eval") {
        app.evaluate(request.value("window", "main"), request.value("script", ""),
                     [id](vireo::Result<std::string> result) {
                         if (result) emit({{"id", id}, {"ok", true}, {"value", json::parse(*result, nullptr, false)}});
                         else emit({{"id", id}, {"ok", false}, {"error", result.error()}});
                     });
    } else if (op == "dark") {
        // The process-wide preference the engine follows for prefers-color-scheme.
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                     request.value("on", false) ? TRUE : FALSE, nullptr);
        emit({{"id", id}, {"ok", true}, {"value", nullptr}});
    } else if (op == "emit") {
        // From native code: to everyone, or to one window or view label.
        if (request.contains("target")) {
            app.events().emit_to(request.value("target", ""), request.value("event", ""),
                                 request.value("payload", json()));
        } else {
            app.events().emit(request.value("event", ""), request.value("payload", json()));
        }
        emit({{"id", id}, {"ok", true}, {"value", nullptr}});
    } else if (op == "native-events") {
        emit({{"id", id}, {"ok", true}, {"value", g_native_events}});
    } else if (op == "granted") {
        // The commands the permission table grants to some page.
        json names = json::array();
        for (const auto& [command, entries] : morvela::generated::permissions().allowed) names.push_back(command);
        emit({{"id", id}, {"ok", true}, {"value", names}});
    } else if (op == "widgets") {
        emit({{"id", id}, {"ok", true}, {"value", shell_widgets()}});
    } else if (op == "press") {
        GtkWidget* button = bar_button(request.value("name", ""), request.value("label", ""));
        if (button == nullptr) return emit({{"id", id}, {"ok", false}, {"error", "no such button"}});
        gtk_button_clicked(GTK_BUTTON(button));
        emit({{"id", id}, {"ok", true}, {"value", nullptr}});
    } else if (op == "view-offset") {
        emit({{"id", id}, {"ok", true}, {"value", view_offset(request.value("title", ""))}});
    } else if (op == "keep-open") {
        g_keep_open = request.value("on", false);
        emit({{"id", id}, {"ok", true}, {"value", nullptr}});
    } else if (op == "find-bar") {
        emit({{"id", id}, {"ok", true}, {"value", find_bar_state()}});
    } else if (op == "snapshot") {
        // Screenshots of the X screen show the page blank under Xvfb; the
        // engine's own snapshot has what it paints, find highlights included.
        GtkWidget* view = find_in_windows([](GtkWidget* w) { return WEBKIT_IS_WEB_VIEW(w); });
        if (view == nullptr) return emit({{"id", id}, {"ok", false}, {"error", "no view"}});
        struct Shot {
            json id;
            std::string path;
        };
        webkit_web_view_get_snapshot(
            WEBKIT_WEB_VIEW(view), WEBKIT_SNAPSHOT_REGION_VISIBLE,
            WEBKIT_SNAPSHOT_OPTIONS_INCLUDE_SELECTION_HIGHLIGHTING, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Shot> shot(static_cast<Shot*>(data));
                GError* error = nullptr;
                cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
                if (surface == nullptr) {
                    emit({{"id", shot->id},
                          {"ok", false},
                          {"error", error != nullptr ? error->message : "no snapshot"}});
                    if (error != nullptr) g_error_free(error);
                    return;
                }
                const bool written = cairo_surface_write_to_png(surface, shot->path.c_str()) == CAIRO_STATUS_SUCCESS;
                cairo_surface_destroy(surface);
                if (written) emit({{"id", shot->id}, {"ok", true}, {"value", shot->path}});
                else emit({{"id", shot->id}, {"ok", false}, {"error", "cannot write " + shot->path}});
            },
            new Shot{id, request.value("path", "")});
    } else if (op == "spelling") {
        emit({{"id", id}, {"ok", true}, {"value", spelling_state()}});
    } else if (op == "view-settings") {
        emit({{"id", id}, {"ok", true}, {"value", view_settings()}});
    } else {
        emit({{"id", id}, {"ok", false}, {"error", "unknown op"}});
    }
}

// Keeps the document's raw channel reachable as window.__test_channel, so
// tests can send hand-made messages (wrong keys, malformed JSON).
class RawChannel final : public vireo::Plugin {
public:
    std::string_view name() const override { return "test-raw-channel"; }
    std::vector<vireo::Script> scripts() const override {
        return {vireo::Script{"window.__test_channel = window.__vireo_channel;", true, true}};
    }
    bool handle(std::string_view, vireo::Invoke&, const vireo::CommandEnv&) override { return false; }
};

// A slow asynchronous command, `plugin:test-slow|wait` {ms}: sleeps on the
// worker pool, then answers with what it reads from the shell's context.
class SlowCommand final : public vireo::Plugin {
public:
    std::string_view name() const override { return "test-slow"; }
    bool is_async(std::string_view) const override { return true; }
    bool handle(std::string_view command, vireo::Invoke& call, const vireo::CommandEnv& env) override {
        if (command != "wait") return false;
        const auto& args = std::get<vireo::Json>(call.payload);
        std::this_thread::sleep_for(std::chrono::milliseconds(args.value("ms", 0)));
        std::move(call.reply).resolve(env.context.config().identifier);
        return true;
    }
};

void listen_natively(vireo::App& app) {
    for (const char* name : {"page-to-native", "vireo://close-requested", "vireo://resize", "vireo://move",
                             "vireo://focus", "vireo://blur", "vireo://theme-changed"}) {
        app.events().listen(name, [](const vireo::Event& event) {
            g_native_events.push_back({{"name", event.name},
                                       {"target", event.target ? json(*event.target) : json()},
                                       {"payload", event.payload}});
            if (event.name == "vireo://close-requested" && g_keep_open) event.prevent_default();
        });
    }
}

void start_control(vireo::App& app) {
    listen_natively(app);
    GIOChannel* in = g_io_channel_unix_new(0);
    g_io_add_watch(
        in, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP),
        [](GIOChannel* channel, GIOCondition, gpointer data) -> gboolean {
            gchar* line = nullptr;
            gsize length = 0;
            GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
            if (status == G_IO_STATUS_NORMAL && line != nullptr) handle_request(*static_cast<vireo::App*>(data), line);
            g_free(line);
            return status == G_IO_STATUS_NORMAL || status == G_IO_STATUS_AGAIN;
        },
        &app);
    emit({{"event", "ready"}});
}

}  // namespace

int main(int argc, char** argv) {
    std::string windows_json = argc > 1 ? argv[1] : "[{}]";
    try {
        vireo::Builder builder = morvela::app_builder();
        builder.plugin(std::make_unique<RawChannel>());
        builder.plugin(std::make_unique<SlowCommand>());
        builder.setup(start_control);
        vireo::Context context = vireo::build_context([&] {
            vireo::Config config = morvela::generated::config();
            config.app.windows.clear();
            for (const json& window : json::parse(windows_json)) {
                auto parsed = vireo::window_from_json(window.dump());
                if (!parsed) vireo::fatal("bad window description: " + parsed.error());
                config.app.windows.push_back(std::move(*parsed));
            }
            vireo::PermissionTable permissions = morvela::generated::permissions();
            permissions.allowed["plugin:test-slow|wait"] = {
                vireo::ResolvedEntry{std::nullopt, {"*"}, {}, vireo::OriginRule{true, ""}}};
            return vireo::Context(std::move(config), morvela::generated::package_info(), std::move(permissions),
                                  morvela::generated::assets(), morvela::generated::default_icon());
        });
        morvela::run_shell(std::move(builder), std::move(context));
    } catch (const vireo::FatalError&) {
        return vireo::kFatalExitStatus;
    }
    return 0;
}
