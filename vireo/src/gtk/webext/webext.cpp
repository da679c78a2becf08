// The shell's web-process extension. It gives each top-level document one
// private channel function, `__vireo_channel(json, callback[, bytes])`, which
// the bridge script takes and removes before any page script runs. A call
// travels to the UI process with the address of the calling document as the
// engine records it, so a page cannot claim another origin; the answer comes
// back through the callback.
#include <webkit2/webkit-web-extension.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "../messages.hpp"

namespace {

constexpr const char* kChannel = "__vireo_channel";

// Set once when the engine loads the extension.
WebKitWebExtension* web_extension = nullptr;

// Each new document in a frame gets the next number, kept on the frame; a
// channel works only while its document is the frame's current one.
constexpr const char* kDocumentKey = "vireo-document";

guint64 next_document() {
    static guint64 counter = 0;
    return ++counter;
}

// What a document's channel function knows: its page, by id; its frame, held
// weakly, so a call after either is gone finds nothing; and the address of
// its own document as it was when the document's window object was made.
// The frame's address moves on as soon as a new document commits, while the
// old one can still run script (unload handlers, timers): calls are tagged
// with the document's own address, and dropped once it is replaced.
struct Channel {
    guint64 page_id;
    GWeakRef frame;
    guint64 document;
    std::string uri;
    Channel(WebKitWebPage* page, WebKitFrame* f, guint64 doc) : page_id(webkit_web_page_get_id(page)), document(doc) {
        g_weak_ref_init(&frame, f);
        const char* address = webkit_frame_get_uri(f);
        uri = address != nullptr ? address : "";
    }
    ~Channel() { g_weak_ref_clear(&frame); }
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
};

bool is_current(WebKitFrame* frame, const Channel& channel) {
    const auto* current = static_cast<const guint64*>(g_object_get_data(G_OBJECT(frame), kDocumentKey));
    return current != nullptr && *current == channel.document;
}

struct PendingCall {
    JSCValue* callback;  // owned reference
    ~PendingCall() { g_object_unref(callback); }
};

// The answer is one string: "1" (success) or "0" (error), then the value as
// JSON text, which the bridge script parses.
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
    JSCValue* ret = nullptr;
    if (params != nullptr && g_variant_is_of_type(params, G_VARIANT_TYPE_STRING)) {
        const char* text = g_variant_get_string(params, nullptr);
        if (text[0] == '0' || text[0] == '1')
            ret = jsc_value_function_call(call->callback, G_TYPE_BOOLEAN, text[0] == '1', G_TYPE_STRING, text + 1,
                                          G_TYPE_NONE);
    } else if (params != nullptr && g_variant_is_of_type(params, G_VARIANT_TYPE("(say)"))) {
        // A bytes answer: the page gets its own copy as a Uint8Array, made
        // by the engine (its buffers live in the engine's own heap, so no
        // outside memory is wrapped).
        GVariant* raw = g_variant_get_child_value(params, 1);
        gsize size = 0;
        const void* data = g_variant_get_fixed_array(raw, &size, 1);
        JSCContext* context = jsc_value_get_context(call->callback);
        JSCValue* array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size);
        if (array != nullptr) {
            gsize length = 0;
            if (size > 0) std::memcpy(jsc_value_typed_array_get_data(array, &length), data, size);
            ret = jsc_value_function_call(call->callback, G_TYPE_BOOLEAN, TRUE, G_TYPE_STRING, "null", JSC_TYPE_VALUE,
                                          array, G_TYPE_NONE);
            g_object_unref(array);
        }
        g_variant_unref(raw);
    }
    if (ret != nullptr) g_object_unref(ret);
    g_object_unref(reply);
}

// The bytes of an ArrayBuffer or typed array, or nothing for anything else.
std::optional<std::span<const std::byte>> bytes_of(JSCValue* value) {
    gsize size = 0;
    const void* data = nullptr;
    if (jsc_value_is_array_buffer(value)) {
        data = jsc_value_array_buffer_get_data(value, &size);
    } else if (jsc_value_is_typed_array(value)) {
        gsize length = 0;
        data = jsc_value_typed_array_get_data(value, &length);
        size = jsc_value_typed_array_get_size(value);
    } else {
        return std::nullopt;
    }
    return std::span<const std::byte>(static_cast<const std::byte*>(data), size);
}

// The call's parameters: "<document address>\n<message>" as one string, or
// with bytes, (say) of that string and the bytes. The address is the
// engine's record of the calling document; a parsed URL never holds a line
// break, so the first one ends it.
GVariant* call_parameters(const char* uri, JSCValue* json, std::optional<std::span<const std::byte>> bytes) {
    char* message = jsc_value_to_string(json);
    GVariant* text = g_variant_new_take_string(g_strconcat(uri != nullptr ? uri : "", "\n", message, nullptr));
    g_free(message);
    if (!bytes) return text;
    GVariant* fields[] = {
        text,
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes->empty() ? "" : static_cast<const void*>(bytes->data()),
                                  bytes->size(), 1),
    };
    return g_variant_new_tuple(fields, G_N_ELEMENTS(fields));
}

// __vireo_channel(json, callback[, bytes]): variadic, so a call without
// bytes converts only the two values it passes.
void on_call(GPtrArray* args, Channel* channel) {
    if (args->len < 2 || args->len > 3) return;
    auto* json = static_cast<JSCValue*>(args->pdata[0]);
    auto* callback = static_cast<JSCValue*>(args->pdata[1]);
    if (!jsc_value_is_string(json) || !jsc_value_is_function(callback)) return;
    std::optional<std::span<const std::byte>> bytes;
    if (args->len == 3) {
        bytes = bytes_of(static_cast<JSCValue*>(args->pdata[2]));
        if (!bytes) return;
    }
    WebKitWebPage* page = webkit_web_extension_get_page(web_extension, channel->page_id);
    auto* frame = static_cast<WebKitFrame*>(g_weak_ref_get(&channel->frame));
    if (page != nullptr && frame != nullptr && is_current(frame, *channel)) {
        GVariant* params = call_parameters(channel->uri.c_str(), json, bytes);
        auto* pending = new PendingCall{static_cast<JSCValue*>(g_object_ref(callback))};
        webkit_web_page_send_message_to_view(page, webkit_user_message_new(vireo::gtk::kInvokeMessage, params), nullptr,
                                             on_reply, pending);
    }
    if (frame != nullptr) g_object_unref(frame);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    // Only top-level documents get the channel; frames never see it.
    if (!webkit_frame_is_main_frame(frame)) return;
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    const guint64 document = next_document();
    g_object_set_data_full(G_OBJECT(frame), kDocumentKey, new guint64(document),
                           [](gpointer p) { delete static_cast<guint64*>(p); });
    auto* channel = new Channel(page, frame, document);
    JSCValue* function = jsc_value_new_function_variadic(
        context, kChannel, G_CALLBACK(on_call), channel, [](gpointer p) { delete static_cast<Channel*>(p); },
        G_TYPE_NONE);
    JSCValue* global = jsc_context_get_global_object(context);
    jsc_value_object_define_property_data(global, kChannel, JSC_VALUE_PROPERTY_CONFIGURABLE, function);
    g_object_unref(global);
    g_object_unref(function);
    g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    web_extension = extension;
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                     nullptr);
}
