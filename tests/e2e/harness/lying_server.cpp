// A bare HTTP server that answers as told (see lying_server.hpp).
#include "lying_server.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace e2e {

// Listens on a port the system picks and starts the accepting thread. The stop_ pipe is how the
// destructor wakes the threads: each one polls its read end beside its own socket.
LyingServer::LyingServer() {
    if (::pipe(stop_) != 0) throw std::runtime_error("no pipe");
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // 127.0.0.1 only
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    // The address was bound with port 0; getsockname() has filled in the real one.
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] {
        for (;;) {
            pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            // Checked before accepting, so that no new client thread starts once the server is
            // stopping.
            if (fds[1].revents != 0) return;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            // Guards clients_ while the new thread is added; serve() takes the same mutex for
            // answers_.
            std::lock_guard lock(mutex_);
            clients_.emplace_back([this, client] { serve(client); });
        }
    });
}

LyingServer::~LyingServer() {
    (void)!::write(stop_[1], "x", 1);
    // The byte written above is never read, so the pipe stays readable and wakes every thread that
    // polls it. The acceptor is joined first, since it adds to clients_; the descriptors are
    // closed last, when no thread uses them.
    acceptor_.join();
    for (auto& client : clients_) client.join();
    ::close(listener_);
    ::close(stop_[0]);
    ::close(stop_[1]);
}

void LyingServer::answer(std::string path, Answer answer) {
    std::lock_guard lock(mutex_);
    answers_[std::move(path)] = std::move(answer);
}

std::string LyingServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Reads one request's head, answers it, then closes or holds.
void LyingServer::serve(int client) {
    std::string request;
    char buffer[4096];
    // Reads until the blank line that ends the head, or until 64 KiB have come without one.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd fds[2] = {{client, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        // Ten seconds of silence, an error or a stopping server closes the connection without an
        // answer.
        if (::poll(fds, 2, 10000) <= 0 || fds[1].revents != 0) return (void)::close(client);
        const ssize_t got = ::read(client, buffer, sizeof buffer);
        if (got <= 0) return (void)::close(client);
        request.append(buffer, static_cast<size_t>(got));
    }
    // "GET /path HTTP/1.1"
    const size_t start = request.find(' ') + 1;
    // For "GET /a?x=1 HTTP/1.1" start is 4 and the next space is at 10, which gives "/a?x=1": the
    // query is part of the key in answers_.
    const std::string path = request.substr(start, request.find(' ', start) - start);
    Answer answer{"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close", "", false};
    {
        // The answer is copied under the lock and sent without it, so a slow client does not block
        // answer() or other clients.
        std::lock_guard lock(mutex_);
        if (auto it = answers_.find(path); it != answers_.end()) answer = it->second;
    }
    // `head` is given without its final line break. It goes out unchecked against the body, so its
    // Content-Length may differ from what is sent.
    const std::string bytes = answer.head + "\r\n\r\n" + answer.body;
    for (size_t sent = 0; sent < bytes.size();) {
        // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed
        // connection into an error instead of a SIGPIPE that would end the test binary.
        const ssize_t n = ::send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    // Keeps the connection open, with nothing more sent, until the server stops.
    if (answer.hold) {
        pollfd stop{stop_[0], POLLIN, 0};
        ::poll(&stop, 1, -1);
    }
    ::close(client);
}

}  // namespace e2e
