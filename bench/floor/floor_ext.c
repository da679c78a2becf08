/* The floor's web-process extension: window.__floor_channel(json, callback)
 * in each main frame sends the text to the UI process as a WebKitUserMessage
 * and calls back with the reply's string. The same engine round trip as
 * morvela's bridge, with nothing else around it. */
#include <webkit2/webkit-web-extension.h>

/* Finishes what on_call started. `data` is the callback reference taken there, and it is dropped
   on every path, with or without a reply. A failed send gives a NULL reply, and then the page's
   callback is not called at all. */
static void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
    JSCValue* callback = data;
    WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, NULL);
    if (reply != NULL) {
        GVariant* params = webkit_user_message_get_parameters(reply);
        const char* text = params != NULL && g_variant_is_of_type(params, G_VARIANT_TYPE_STRING)
                               ? g_variant_get_string(params, NULL)
                               : "";
        JSCValue* ret = jsc_value_function_call(callback, G_TYPE_STRING, text, G_TYPE_NONE);
        if (ret != NULL) g_object_unref(ret);
        g_object_unref(reply);
    }
    g_object_unref(callback);
}

/* The reply comes back after this function has returned, so the callback needs a reference of its
   own until on_reply runs. `text` is handed over to the variant and must not be freed here. */
static void on_call(JSCValue* json, JSCValue* callback, gpointer page) {
    if (!jsc_value_is_string(json) || !jsc_value_is_function(callback)) return;
    char* text = jsc_value_to_string(json);
    WebKitUserMessage* message = webkit_user_message_new("floor.call", g_variant_new_take_string(text));
    webkit_web_page_send_message_to_view(WEBKIT_WEB_PAGE(page), message, NULL, on_reply, g_object_ref(callback));
}

/* The signal fires again for each new document, whose window has lost earlier properties, so the
   function is defined anew each time. `page` goes along as plain user data, without a reference or
   a destroy notify. */
static void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer data) {
    (void)data;
    if (!webkit_frame_is_main_frame(frame)) return;
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    JSCValue* function = jsc_value_new_function(context, "__floor_channel", G_CALLBACK(on_call), page, NULL,
                                                G_TYPE_NONE, 2, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
    jsc_context_set_value(context, "__floor_channel", function);
    g_object_unref(function);
    g_object_unref(context);
}

G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    (void)extension;
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                     NULL);
}
