/*
 * Runs a libsoup HTTPS server on a thread with its own GLib main context and connects it to the
 * runner's thread. Events travel from POST /event through a queue under a mutex to wait_event().
 * Tasks go the other way: send_task() runs a closure on the server thread, which answers the
 * paused GET /next or leaves the task for the next one. The constructor returns only once the
 * server listens, and the destructor stops the loop before it joins the thread.
 */
#include "bench_server.hpp"

#include <libsoup/soup.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <stdexcept>

namespace bench {

struct BenchServer::State {
    std::string page;
    // Created by the server thread but released by the constructor's failure path or the
    // destructor, after the join, because other threads use it to reach the loop.
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    SoupServer* server = nullptr;

    // Guards `events` only; `changed` is notified when one is added.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Event> events;
    // Touched on the server thread only.
    SoupServerMessage* held = nullptr;
    std::optional<std::string> task;

    // Pairs a waiting request with a task, whichever came first, and does nothing until both are
    // there. The body is copied because `task` is cleared right after.
    void answer_held() {
        if (held == nullptr || !task) return;
        soup_server_message_set_status(held, 200, nullptr);
        soup_server_message_set_response(held, "application/json", SOUP_MEMORY_COPY, task->data(), task->size());
        soup_server_message_unpause(held);
        g_object_unref(held);
        held = nullptr;
        task.reset();
    }
};

namespace {

void handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
    auto* s = static_cast<BenchServer::State*>(data);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    std::string_view method = soup_server_message_get_method(msg);
    std::string_view route = path;
    if (method == "GET" && route == "/") {
        soup_message_headers_append(headers, "Cross-Origin-Opener-Policy", "same-origin");
        soup_message_headers_append(headers, "Cross-Origin-Embedder-Policy", "require-corp");
        soup_server_message_set_status(msg, 200, nullptr);
        soup_server_message_set_response(msg, "text/html; charset=utf-8", SOUP_MEMORY_COPY, s->page.data(),
                                         s->page.size());
    } else if (method == "POST" && route == "/event") {
        // Posted with no-cors from other origins too (the packaged page).
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
        SoupMessageBody* body = soup_server_message_get_request_body(msg);
        GBytes* bytes = soup_message_body_flatten(body);
        gsize size = 0;
        auto* data_ptr = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        // Parsing without exceptions turns malformed text into a discarded value, which is not an
        // object. Such a post is dropped but still gets the 204.
        auto json = nlohmann::json::parse(std::string_view(data_ptr ? data_ptr : "", size), nullptr, false);
        g_bytes_unref(bytes);
        if (json.is_object()) {
            std::lock_guard lock(s->mutex);
            s->events.push_back(Event{std::move(json), Clock::now()});
            s->changed.notify_all();
        }
        soup_server_message_set_status(msg, 204, nullptr);
    } else if (method == "GET" && route == "/next") {
        if (s->held != nullptr) {
            // A newer page asks: the older one is gone.
            soup_server_message_set_status(s->held, 410, nullptr);
            soup_server_message_unpause(s->held);
            g_object_unref(s->held);
        }
        // The extra reference keeps the paused message alive after this handler returns. If
        // send_task() ran before the page asked, the answer_held() below replies at once.
        s->held = SOUP_SERVER_MESSAGE(g_object_ref(msg));
        soup_server_message_pause(msg);
        s->answer_held();
    } else {
        soup_server_message_set_status(msg, 404, nullptr);
    }
}

// Runs `fn` on the server thread and waits for it.
template <class F>
void on_server_thread(BenchServer::State& s, F fn) {
    // `call` and `done` live on the caller's stack, and the wait at the end keeps them valid while
    // the server thread uses them. For the same reason `fn` may capture the caller's locals by
    // reference.
    std::promise<void> done;
    struct Call {
        F* fn;
        std::promise<void>* done;
    } call{&fn, &done};
    g_main_context_invoke(
        s.context,
        [](gpointer p) -> gboolean {
            auto* c = static_cast<Call*>(p);
            (*c->fn)();
            c->done->set_value();
            return G_SOURCE_REMOVE;
        },
        &call);
    done.get_future().wait();
}

}  // namespace

BenchServer::BenchServer(int port, const std::string& cert_file, const std::string& key_file, std::string page)
    : state_(std::make_unique<State>()) {
    state_->page = std::move(page);
    GError* error = nullptr;
    GTlsCertificate* cert = g_tls_certificate_new_from_files(cert_file.c_str(), key_file.c_str(), &error);
    if (cert == nullptr) {
        std::string why = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("cannot read the server certificate: " + why);
    }
    // Carries the outcome of listening: an empty string for success, otherwise the reason.
    std::promise<std::string> started;
    auto ready = started.get_future();
    thread_ = std::thread([this, port, cert, &started] {
        State& s = *state_;
        s.context = g_main_context_new();
        // Makes this context the thread's default before the server is set up, so that its sources
        // are attached here and are served by the loop below.
        g_main_context_push_thread_default(s.context);
        s.server = soup_server_new("tls-certificate", cert, nullptr);
        g_object_unref(cert);
        soup_server_add_handler(s.server, nullptr, handle, &s, nullptr);
        GError* error = nullptr;
        GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
        GSocketAddress* address = g_inet_socket_address_new(loopback, static_cast<guint16>(port));
        g_object_unref(loopback);
        bool listening = soup_server_listen(s.server, address, SOUP_SERVER_LISTEN_HTTPS, &error);
        g_object_unref(address);
        s.loop = g_main_loop_new(s.context, FALSE);
        if (!listening) {
            started.set_value(error ? error->message : "cannot listen");
            g_clear_error(&error);
        } else {
            started.set_value("");
            g_main_loop_run(s.loop);
        }
        if (s.held != nullptr) g_object_unref(s.held);
        g_object_unref(s.server);
        g_main_loop_unref(s.loop);
        g_main_context_pop_thread_default(s.context);
    });
    // The destructor does not run when a constructor throws, so the thread is joined and the
    // context released here. Destroying a joinable std::thread would end the program.
    if (std::string failure = ready.get(); !failure.empty()) {
        thread_.join();
        g_main_context_unref(state_->context);
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + failure);
    }
}

BenchServer::~BenchServer() {
    // Quitting from inside the context cannot come too early: the constructor may return just
    // before g_main_loop_run starts, and a direct quit at that moment would be lost.
    g_main_context_invoke(
        state_->context,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        state_->loop);
    thread_.join();
    g_main_context_unref(state_->context);
}

void BenchServer::reset() {
    on_server_thread(*state_, [this] {
        // The empty object releases a held request. With none held it would stay behind as the
        // next page's task, so it is cleared again, along with any task nobody fetched.
        state_->task = "{}";
        state_->answer_held();
        state_->task.reset();
    });
    std::lock_guard lock(state_->mutex);
    state_->events.clear();
}

// Takes the oldest event of the wanted type and leaves the others queued: with "a" and "b"
// waiting, asking for "b" keeps "a" for a later call. The deadline is fixed once, so unrelated
// events do not prolong the wait.
std::optional<Event> BenchServer::wait_event(const std::string& type, std::chrono::milliseconds timeout) {
    std::unique_lock lock(state_->mutex);
    auto deadline = Clock::now() + timeout;
    for (;;) {
        for (auto it = state_->events.begin(); it != state_->events.end(); ++it) {
            if (it->body.value("type", "") == type) {
                Event event = std::move(*it);
                state_->events.erase(it);
                return event;
            }
        }
        if (state_->changed.wait_until(lock, deadline) == std::cv_status::timeout) return std::nullopt;
    }
}

// A task sent before the previous one was fetched replaces it.
void BenchServer::send_task(const nlohmann::json& task) {
    std::string text = task.dump();
    on_server_thread(*state_, [this, &text] {
        state_->task = text;
        state_->answer_held();
    });
}

}  // namespace bench
