/* The floor: a bare GTK 3 + WebKitGTK window with nothing of the shell, used
 * as the baseline every host on this engine pays. It does what morvela's main
 * window does (1200x800 default size, maximized, one view loading one
 * address) and offers the page the same raw message round trip:
 *
 *   floor [--channel=ext|handler] [--scheme-dir=DIR] [--user-script=JS] URL
 *
 * --channel=ext (default): a web-process extension (floor_ext.c) defines
 *   window.__floor_channel(json, callback) in main frames; a call travels as a
 *   WebKitUserMessage and the answer comes back as the message's reply. This
 *   is the transport morvela's bridge uses.
 * --channel=handler: a script message handler with reply,
 *   window.webkit.messageHandlers.floor.postMessage(json) returns a promise.
 * Either way the answer is a greeting-sized string sent at once.
 * --scheme-dir serves DIR's files on the vireo: scheme (secure, CORS-enabled,
 *   like morvela's app-local scheme) so the packaged page can be loaded too.
 * --user-script adds a script at document start of every top-level page;
 *   given more than once, the scripts run in the order given. */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string.h>

static const char kAnswer[] = "Hello, Ada! You've been greeted from C++!";

static gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
    (void)view;
    (void)data;
    if (g_strcmp0(webkit_user_message_get_name(message), "floor.call") != 0) return FALSE;
    webkit_user_message_send_reply(message, webkit_user_message_new("floor.reply", g_variant_new_string(kAnswer)));
    return TRUE;
}

static gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer data) {
    (void)manager;
    (void)value;
    (void)data;
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), kAnswer);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

static void serve_file(WebKitURISchemeRequest* request, gpointer dir) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    if (path == NULL || *path == '\0' || strcmp(path, "/") == 0) path = "/index.html";
    char* file_path = g_build_filename((const char*)dir, path, NULL);
    gchar* contents = NULL;
    gsize length = 0;
    if (strstr(path, "..") != NULL || !g_file_get_contents(file_path, &contents, &length, NULL)) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        g_free(file_path);
        return;
    }
    gchar* type = g_str_has_suffix(path, ".js")     ? g_strdup("text/javascript")
                  : g_str_has_suffix(path, ".css")  ? g_strdup("text/css")
                  : g_str_has_suffix(path, ".svg")  ? g_strdup("image/svg+xml")
                  : g_str_has_suffix(path, ".html") ? g_strdup("text/html")
                                                    : g_content_type_guess(path, (const guchar*)contents, length, NULL);
    GBytes* bytes = g_bytes_new_take(contents, length);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    webkit_uri_scheme_request_finish(request, stream, (gint64)length, type);
    g_object_unref(stream);
    g_bytes_unref(bytes);
    g_free(type);
    g_free(file_path);
}

int main(int argc, char** argv) {
    const char* channel = "ext";
    const char* scheme_dir = NULL;
    GPtrArray* user_scripts = g_ptr_array_new();
    const char* url = NULL;
    for (int i = 1; i < argc; ++i) {
        if (g_str_has_prefix(argv[i], "--channel=")) channel = argv[i] + strlen("--channel=");
        else if (g_str_has_prefix(argv[i], "--scheme-dir=")) scheme_dir = argv[i] + strlen("--scheme-dir=");
        else if (g_str_has_prefix(argv[i], "--user-script="))
            g_ptr_array_add(user_scripts, argv[i] + strlen("--user-script="));
        else url = argv[i];
    }
    if (url == NULL || (strcmp(channel, "ext") != 0 && strcmp(channel, "handler") != 0)) {
        g_printerr("usage: floor [--channel=ext|handler] [--scheme-dir=DIR] [--user-script=JS] URL\n");
        return 2;
    }
    if (!gtk_init_check(NULL, NULL)) {
        g_printerr("floor: cannot open a display\n");
        return 1;
    }

    WebKitWebContext* context = webkit_web_context_get_default();
    if (strcmp(channel, "ext") == 0) {
        /* The extension sits beside the executable, in floor-extensions/. */
        char* exe = g_file_read_link("/proc/self/exe", NULL);
        char* bin = g_path_get_dirname(exe);
        char* ext_dir = g_build_filename(bin, "floor-extensions", NULL);
        webkit_web_context_set_web_extensions_directory(context, ext_dir);
        g_free(ext_dir);
        g_free(bin);
        g_free(exe);
    }
    if (scheme_dir != NULL) {
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
        webkit_security_manager_register_uri_scheme_as_secure(security, "vireo");
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "vireo");
        webkit_web_context_register_uri_scheme(context, "vireo", serve_file, (gpointer)scheme_dir, NULL);
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    for (guint i = 0; i < user_scripts->len; ++i) {
        WebKitUserScript* script = webkit_user_script_new(g_ptr_array_index(user_scripts, i),
                                                          WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
    g_ptr_array_unref(user_scripts);
    if (strcmp(channel, "handler") == 0) {
        webkit_user_content_manager_register_script_message_handler_with_reply(content, "floor", NULL);
        g_signal_connect(content, "script-message-with-reply-received::floor", G_CALLBACK(on_script_message), NULL);
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
    gtk_window_maximize(GTK_WINDOW(window));
    GtkWidget* view = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, NULL));
    g_object_unref(content);
    g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), NULL);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
    gtk_main();
    return 0;
}
