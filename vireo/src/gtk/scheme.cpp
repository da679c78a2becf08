// The app-local scheme on WebKitGTK: each request is answered at once, on the
// thread that delivers it, from the asset table.
#include "core/host/os.hpp"
#include "core/assets/scheme.hpp"
#include "backend.hpp"
#include "vireo/names.hpp"

namespace vireo::gtk {
namespace {

void answer(Backend& backend, WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    const Window* window = view != nullptr ? backend.find(view) : nullptr;
    std::string origin = window != nullptr ? window->origin : std::string("null");

    const Context& context = backend.shell().context;
    SchemeResponse response = serve_asset(context.assets(), context.config().app.security, uri ? uri : "", origin,
                                          [] { return os::random_16(); });

    // The body moves into GBytes, which frees it when the engine is done.
    auto* body = new std::vector<uint8_t>(std::move(response.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::vector<uint8_t>*>(p); }, body);
    auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes));
    auto result = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes))));
    g_bytes_unref(bytes);

    webkit_uri_scheme_response_set_status(result.get(), static_cast<guint>(response.status),
                                          response.status == 200 ? "OK" : "Internal Server Error");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
        // WebKit's own content type is not visible to fetch(); the header is.
        if (name == "Content-Type") webkit_uri_scheme_response_set_content_type(result.get(), value.c_str());
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(result.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, result.get());
}

}  // namespace

void register_app_scheme(Backend& backend, WebKitWebContext* context) {
    std::string scheme(kAppScheme);
    webkit_web_context_register_uri_scheme(
        context, scheme.c_str(),
        [](WebKitURISchemeRequest* request, gpointer self) {
            auto* b = static_cast<Backend*>(self);
            b->guard([&] { answer(*b, request); });
        },
        &backend, nullptr);
}

}  // namespace vireo::gtk
