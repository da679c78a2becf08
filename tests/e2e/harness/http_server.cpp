/*
 * Runs a libsoup server on a thread of its own, with its own GLib main context and loop, while the
 * test's thread registers what to answer. Both sides meet in State: the registering methods write
 * its maps under the mutex, and the request handler looks the path up there under the same mutex.
 * The constructor returns once the port is known, and the destructor stops the loop and joins the
 * thread. Pages can be added or replaced at any time in between, and the next request for the path
 * sees the change.
 */
#include "http_server.hpp"

#include <libsoup/soup.h>

#include <future>
#include <set>
#include <stdexcept>

namespace e2e {

// Shared by the test's thread and the server's. The mutex guards the maps, the set and the
// counter; `context` and `loop` are set before the port is handed over, so the constructor's wait
// makes them visible to the destructor.
struct HttpServer::State {
    std::mutex mutex;
    std::map<std::string, Page, std::less<>> pages;
    std::map<std::string, std::string, std::less<>> accept_language;  // by path, of its last request
    std::set<std::string, std::less<>> held_paths;
    int held = 0;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
};

HttpServer::HttpServer(int wanted_port) : state_(std::make_unique<State>()) {
    std::promise<int> port;
    auto ready = port.get_future();
    thread_ = std::thread([this, &port, wanted_port] {
        State& s = *state_;
        s.context = g_main_context_new();
        // Must come before the server listens: libsoup attaches its sources to the thread's
        // default context, and this is the one the loop below runs.
        g_main_context_push_thread_default(s.context);
        SoupServer* server = soup_server_new(nullptr, nullptr);
        // The null path makes this the handler for every path, so unknown ones reach the 404
        // below.
        soup_server_add_handler(
            server, nullptr,
            [](SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
                auto* state = static_cast<State*>(data);
                std::lock_guard lock(state->mutex);
                const char* language = soup_message_headers_get_one(soup_server_message_get_request_headers(msg),
                                                                    "Accept-Language");
                // Recorded before the path is looked up, so held and unknown paths have an entry
                // too.
                state->accept_language[path] = language != nullptr ? language : "";
                // Checked before the pages: a path that is both held and registered stays
                // unanswered.
                if (state->held_paths.contains(std::string_view(path))) {
                    // Paused messages stay unanswered until the server goes.
                    soup_server_message_pause(msg);
                    ++state->held;
                    return;
                }
                auto it = state->pages.find(std::string_view(path));
                if (it == state->pages.end()) {
                    soup_server_message_set_status(msg, 404, nullptr);
                    return;
                }
                soup_server_message_set_status(msg, it->second.status, nullptr);
                SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
                // Keeps the browser from answering a repeated visit out of its cache, so that it
                // asks the server again and sees a page that was replaced.
                soup_message_headers_append(headers, "Cache-Control", "no-store");
                for (const auto& [name, value] : it->second.headers)
                    soup_message_headers_append(headers, name.c_str(), value.c_str());
                if (it->second.unfinished) {
                    // Chunked, and the last chunk never comes.
                    soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
                    soup_message_headers_set_content_type(headers, it->second.content_type.c_str(), nullptr);
                    soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_COPY,
                                             it->second.body.data(), it->second.body.size());
                    return;
                }
                // The body is copied because libsoup sends it after this handler has returned and
                // released the lock, when page() may already have replaced the entry.
                soup_server_message_set_response(msg, it->second.content_type.c_str(), SOUP_MEMORY_COPY,
                                                 it->second.body.data(), it->second.body.size());
            },
            &s, nullptr);
        s.loop = g_main_loop_new(s.context, FALSE);
        GError* error = nullptr;
        if (!soup_server_listen_local(server, wanted_port, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
            // -1 tells the waiting constructor that listening failed; without a value it would
            // block for good.
            port.set_value(-1);
            g_clear_error(&error);
            g_object_unref(server);
            g_main_loop_unref(s.loop);
            return;
        }
        GSList* uris = soup_server_get_uris(server);
        // Read back from the server, since with a wanted port of 0 the system chose the number.
        port.set_value(g_uri_get_port(static_cast<GUri*>(uris->data)));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
        g_main_loop_run(s.loop);
        g_object_unref(server);
        g_main_loop_unref(s.loop);
        g_main_context_pop_thread_default(s.context);
        g_main_context_unref(s.context);
    });
    // Blocks until the thread has set the port or -1.
    port_ = ready.get();
    if (port_ <= 0) {
        // A std::thread that is still joinable when destroyed terminates the program, and the
        // destructor does not run after a throw from here.
        thread_.join();
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
}

// Quits the loop through its own context, then joins. The join has to finish before state_ is
// destroyed, as the handler and the loop use it.
HttpServer::~HttpServer() {
    g_main_context_invoke(
        state_->context,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        state_->loop);
    thread_.join();
}

void HttpServer::page(std::string path, std::string body, std::string content_type,
                      std::map<std::string, std::string> headers) {
    std::lock_guard lock(state_->mutex);
    // Replaces whatever was registered for the path, a redirect or unfinished page included; the
    // fields left out keep their defaults, status 200 and not unfinished.
    state_->pages[std::move(path)] = Page{std::move(body), std::move(content_type), std::move(headers)};
}

std::optional<std::string> HttpServer::accept_language(std::string_view path) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->accept_language.find(path);
    if (it == state_->accept_language.end()) return std::nullopt;
    return it->second;
}

void HttpServer::redirect(std::string path, std::string location) {
    std::lock_guard lock(state_->mutex);
    state_->pages[std::move(path)] = Page{"", "text/plain", {{"Location", std::move(location)}}, 302};
}

void HttpServer::hold(std::string path) {
    std::lock_guard lock(state_->mutex);
    // Nothing takes a path out of this set again, so it is held for the life of the server.
    state_->held_paths.insert(std::move(path));
}

int HttpServer::held() const {
    std::lock_guard lock(state_->mutex);
    return state_->held;
}

void HttpServer::unfinished_page(std::string path, std::string first_part, std::string content_type,
                                 std::map<std::string, std::string> headers) {
    std::lock_guard lock(state_->mutex);
    state_->pages[std::move(path)] = Page{std::move(first_part), std::move(content_type), std::move(headers), 200,
                                          true};
}

std::string HttpServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
// The path is appended as it is, so it has to begin with "/".
std::string HttpServer::url(std::string_view path) const { return origin() + std::string(path); }

}  // namespace e2e
