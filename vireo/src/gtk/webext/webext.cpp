// The shell's web-process extension. It gives each top-level document one
// private channel function, `__vireo_channel(json, bytes, callback)`, which
// the bridge script takes and removes before any page script runs. A call
// travels to the UI process with the address of the calling document as the
// engine records it, so a page cannot claim another origin; the answer comes
// back through the callback.
#include <webkit2/webkit-web-extension.h>

#include <memory>

namespace {

constexpr const char* kChannel = "__vireo_channel";

// What a document's channel function knows: its page and frame, held weakly.
struct Channel {
    GWeakRef page;
    GWeakRef frame;
    Channel(WebKitWebPage* p, WebKitFrame* f) {
        g_weak_ref_init(&page, p);
        g_weak_ref_init(&frame, f);
    }
    ~Channel() {
        g_weak_ref_clear(&page);
        g_weak_ref_clear(&frame);
    }
};

struct PendingCall {
    JSCValue* callback;  // owned reference
    ~PendingCall() { g_object_unref(callback); }
};

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
    GError* error = nullptr;
    WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
    if (reply == nullptr) {
        // Dropped by the shell (wrong key, malformed): the call never settles.
        g_clear_error(&error);
        return;
    }
    GVariant* params = webkit_user_message_get_parameters(reply);
    if (params != nullptr && g_variant_is_of_type(params, G_VARIANT_TYPE("(bs)"))) {
        gboolean ok = FALSE;
        const char* json = nullptr;
        g_variant_get(params, "(b&s)", &ok, &json);
        JSCContext* context = jsc_value_get_context(call->callback);
        JSCValue* value = jsc_value_new_from_json(context, json);
        if (value == nullptr) value = jsc_value_new_null(context);
        JSCValue* ret = jsc_value_function_call(call->callback, G_TYPE_BOOLEAN, ok, JSC_TYPE_VALUE, value, G_TYPE_NONE);
        if (ret != nullptr) g_object_unref(ret);
        g_object_unref(value);
    }
    g_object_unref(reply);
}

void on_call(JSCValue* json, JSCValue* bytes, JSCValue* callback, Channel* channel) {
    auto* page = static_cast<WebKitWebPage*>(g_weak_ref_get(&channel->page));
    auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&channel->frame));
    auto release = [&] {
        if (page != nullptr) g_object_unref(page);
        if (frame != nullptr) g_object_unref(frame);
    };
    if (page == nullptr || frame == nullptr || !jsc_value_is_string(json) || !jsc_value_is_function(callback)) {
        release();
        return;
    }
    const char* uri = webkit_frame_get_uri(frame);

    const void* data = nullptr;
    gsize size = 0;
    gboolean has_bytes = FALSE;
    if (jsc_value_is_array_buffer(bytes)) {
        data = jsc_value_array_buffer_get_data(bytes, &size);
        has_bytes = TRUE;
    } else if (jsc_value_is_typed_array(bytes)) {
        gsize length = 0;
        data = jsc_value_typed_array_get_data(bytes, &length);
        size = jsc_value_typed_array_get_size(bytes);
        has_bytes = TRUE;
    }
    // (ssbay): document address, message, whether bytes travel, the bytes.
    char* text = jsc_value_to_string(json);
    GVariant* payload = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, size != 0 ? data : "", size, 1);
    GVariant* params = g_variant_new("(ssb@ay)", uri != nullptr ? uri : "", text, has_bytes, payload);
    g_free(text);
    auto* pending = new PendingCall{static_cast<JSCValue*>(g_object_ref(callback))};
    webkit_web_page_send_message_to_view(page, webkit_user_message_new("vireo.invoke", params), nullptr, on_reply,
                                         pending);
    release();
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    // Only top-level documents get the channel; frames never see it.
    if (!webkit_frame_is_main_frame(frame)) return;
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    auto* channel = new Channel(page, frame);
    JSCValue* function = jsc_value_new_function(
        context, kChannel, G_CALLBACK(on_call), channel, [](gpointer p) { delete static_cast<Channel*>(p); },
        G_TYPE_NONE, 3, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
    JSCValue* global = jsc_context_get_global_object(context);
    jsc_value_object_define_property_data(global, kChannel, JSC_VALUE_PROPERTY_CONFIGURABLE, function);
    g_object_unref(global);
    g_object_unref(function);
    g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    (void)extension;
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                     nullptr);
}
