// Asks whether an address's server takes connections, with GIO's socket
// client, so a page that keeps failing need not be reloaded to find out.
//   https://docs.gtk.org/gio/method.SocketClient.connect_to_uri_async.html
#include "address_probe.hpp"

#include <memory>

#include "ptr.hpp"

namespace vireo::gtk {

void probe_address(const std::string& uri, GCancellable* cancellable, std::function<void(bool)> done) {
    auto client = adopt(g_socket_client_new());
    g_socket_client_set_timeout(client.get(), 10);
    const guint16 port = g_str_has_prefix(uri.c_str(), "https:") ? 443 : 80;
    auto* callback = new std::function<void(bool)>(std::move(done));
    g_socket_client_connect_to_uri_async(
        client.get(), uri.c_str(), port, cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(bool)>> cb(static_cast<std::function<void(bool)>*>(data));
            GError* raw = nullptr;
            GSocketConnection* connection = g_socket_client_connect_to_uri_finish(G_SOCKET_CLIENT(source), result,
                                                                                  &raw);
            ErrorPtr error(raw);
            if (connection != nullptr) {
                g_object_unref(connection);  // only asked whether it could be made
                return (*cb)(true);
            }
            if (!g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) (*cb)(false);
        },
        callback);
}

}  // namespace vireo::gtk
