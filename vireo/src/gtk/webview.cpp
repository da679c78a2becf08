// The browser view of a window: settings from the description, the shell's
// document-start scripts, no new windows, no drops from other programs, and
// the native end of the command bridge.
#include <cstring>

#include "core/bridge/app_origin.hpp"
#include "backend.hpp"
#include "messages.hpp"
#include "vireo/names.hpp"

namespace vireo::gtk {
namespace {

// Answers one bridge call by replying to the engine's message, always on the
// main thread.
class MessageReply final : public ReplySink {
public:
    explicit MessageReply(WebKitUserMessage* message) : message_(retain(message)) {}

    void send(bool ok, std::string json) override {
        char* text = static_cast<char*>(g_malloc(json.size() + 2));
        text[0] = ok ? '1' : '0';
        std::memcpy(text + 1, json.c_str(), json.size() + 1);
        deliver(g_variant_new_take_string(text));
    }

    void send_bytes(std::vector<uint8_t> bytes) override {
        auto* owned = new std::vector<uint8_t>(std::move(bytes));
        GVariant* fields[] = {
            g_variant_new_string("1null"),
            g_variant_new_from_data(
                G_VARIANT_TYPE_BYTESTRING, owned->data(), owned->size(), TRUE,
                [](gpointer p) { delete static_cast<std::vector<uint8_t>*>(p); }, owned),
        };
        deliver(g_variant_new_tuple(fields, G_N_ELEMENTS(fields)));
    }

private:
    // The answer is one string: "1" (success) or "0" (error), then the value
    // as JSON text; or for bytes (say) of "1null" and the bytes. Sent on the
    // main thread, whichever thread answered.
    void deliver(GVariant* floating) {
        struct Pending {
            ObjectPtr<WebKitUserMessage> message;
            VariantPtr params;
        };
        auto pending = std::make_unique<Pending>(
            Pending{std::move(message_), VariantPtr(g_variant_ref_sink(floating))});
        if (g_main_context_is_owner(g_main_context_default()))
            return reply(pending->message.get(), pending->params.get());
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_DEFAULT,
            [](gpointer p) -> gboolean {
                auto* pending = static_cast<Pending*>(p);
                MessageReply::reply(pending->message.get(), pending->params.get());
                return G_SOURCE_REMOVE;
            },
            pending.release(), [](gpointer p) { delete static_cast<Pending*>(p); });
    }
    static void reply(WebKitUserMessage* message, GVariant* params) {
        webkit_user_message_send_reply(message, webkit_user_message_new(kReplyMessage, params));
    }

    ObjectPtr<WebKitUserMessage> message_;
};

// A call's parameters, as the web-process extension sends them:
// "<document address>\n<message>", or (say) of that and the bytes.
gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer self) {
    auto* backend = static_cast<Backend*>(self);
    if (g_strcmp0(webkit_user_message_get_name(message), kInvokeMessage) != 0) return FALSE;
    GVariant* params = webkit_user_message_get_parameters(message);
    if (params == nullptr) return FALSE;
    const Window* window = backend->find(view);
    if (window == nullptr) return FALSE;

    std::unique_ptr<GVariant, decltype(&g_variant_unref)> text(nullptr, g_variant_unref), raw(nullptr, g_variant_unref);
    std::optional<std::span<const uint8_t>> bytes;
    if (g_variant_is_of_type(params, G_VARIANT_TYPE("(say)"))) {
        text.reset(g_variant_get_child_value(params, 0));
        raw.reset(g_variant_get_child_value(params, 1));
        gsize size = 0;
        auto* data = static_cast<const uint8_t*>(g_variant_get_fixed_array(raw.get(), &size, 1));
        bytes = std::span<const uint8_t>(data, size);
    } else if (!g_variant_is_of_type(params, G_VARIANT_TYPE_STRING)) {
        return FALSE;
    }
    gsize length = 0;
    const char* chars = g_variant_get_string(text ? text.get() : params, &length);
    std::string_view call(chars, length);
    const size_t split = call.find('\n');
    if (split == std::string_view::npos) return FALSE;

    bool accepted = false;
    backend->guard([&] {
        CallSite site{window->label, window->label, std::string(call.substr(0, split)),
                      app_local_origin(/*windows_form=*/false, false)};
        accepted = backend->shell().bridge.handle(call.substr(split + 1), bytes, site,
                                                  std::make_shared<MessageReply>(message));
    });
    // Unaccepted messages get the engine's "unhandled" answer, which the page
    // side ignores: a dropped call never settles.
    return accepted ? TRUE : FALSE;
}

// A new document in the view: what the old ones listened for goes with them.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* backend = static_cast<Backend*>(self);
    backend->guard([&] {
        if (const Window* window = backend->find(view)) backend->shell().events.forget_view(window->label);
    });
}

// Drags whose source is not this view (files from other programs) never
// reach the page; drags inside the page keep working.
gboolean refuse_foreign_drag(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer) {
    if (gtk_drag_get_source_widget(context) == view) return FALSE;
    gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
    return TRUE;
}

gboolean refuse_foreign_drop(GtkWidget* view, GdkDragContext* context, gint, gint, guint time, gpointer) {
    if (gtk_drag_get_source_widget(context) == view) return FALSE;
    gtk_drag_finish(context, FALSE, FALSE, time);
    return TRUE;
}

// Ctrl with the wheel, plus, minus or zero zooms the page when the window
// asks for zoom hotkeys; WebKitGTK does none of it by itself.
gboolean zoom_keys(GtkWidget* widget, GdkEventKey* event, gpointer) {
    if ((event->state & GDK_CONTROL_MASK) == 0) return FALSE;
    auto* view = WEBKIT_WEB_VIEW(widget);
    double level = webkit_web_view_get_zoom_level(view);
    switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add: level *= 1.1; break;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract: level /= 1.1; break;
    case GDK_KEY_0:
    case GDK_KEY_KP_0: level = 1.0; break;
    default: return FALSE;
    }
    webkit_web_view_set_zoom_level(view, level);
    return TRUE;
}

gboolean zoom_wheel(GtkWidget* widget, GdkEventScroll* event, gpointer) {
    if ((event->state & GDK_CONTROL_MASK) == 0) return FALSE;
    auto* view = WEBKIT_WEB_VIEW(widget);
    double level = webkit_web_view_get_zoom_level(view);
    if (event->direction == GDK_SCROLL_UP) level *= 1.1;
    else if (event->direction == GDK_SCROLL_DOWN) level /= 1.1;
    else if (event->direction == GDK_SCROLL_SMOOTH && event->delta_y != 0) level *= event->delta_y < 0 ? 1.1 : 1 / 1.1;
    else return FALSE;
    webkit_web_view_set_zoom_level(view, level);
    return TRUE;
}

}  // namespace

WebKitWebView* create_webview(Backend& backend, WebKitWebContext* context, const WindowConfig& c) {
    auto content = adopt(webkit_user_content_manager_new());
    for (const Script& script : backend.shell().scripts) {
        auto user_script = webkit_user_script_new(
            script.source.c_str(),
            script.top_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content.get(), user_script);
        webkit_user_script_unref(user_script);
    }

    auto settings = adopt(webkit_settings_new());
    webkit_settings_set_enable_developer_extras(settings.get(), c.devtools.value_or(false));
    webkit_settings_set_enable_javascript(settings.get(), !c.javascript_disabled);
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
    if (c.user_agent) webkit_settings_set_user_agent(settings.get(), c.user_agent->c_str());
    enable_web_platform(settings.get());

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content.get(), "settings", settings.get(), "website-policies",
                                              media_policies().get(), nullptr));
    if (c.background_color) {
        GdkRGBA rgba{c.background_color->r / 255.0, c.background_color->g / 255.0, c.background_color->b / 255.0,
                     c.background_color->a / 255.0};
        webkit_web_view_set_background_color(view, &rgba);
    } else if (c.transparent) {
        GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view, &clear);
    }

    // No new windows: window.open and target=_blank open nothing.
    g_signal_connect(
        view, "create",
        G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }), nullptr);
    g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), &backend);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &backend);
    enable_spell_checking_after_load(view);
    if (c.drag_drop_enabled) {
        g_signal_connect(view, "drag-motion", G_CALLBACK(refuse_foreign_drag), nullptr);
        g_signal_connect(view, "drag-drop", G_CALLBACK(refuse_foreign_drop), nullptr);
    }
    if (c.zoom_hotkeys_enabled) {
        g_signal_connect(view, "key-press-event", G_CALLBACK(zoom_keys), nullptr);
        g_signal_connect(view, "scroll-event", G_CALLBACK(zoom_wheel), nullptr);
    }
    return view;
}

}  // namespace vireo::gtk
