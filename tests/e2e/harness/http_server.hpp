// A small HTTP server on 127.0.0.1 that stands in for the remote web
// application. It serves the pages a test registers, from its own thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace e2e {

class HttpServer {
public:
    // Listens on `port` (0: any free port).
    explicit HttpServer(int port = 0);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Serves `body` at `path`, with `headers` added to the response
    // (Content-Disposition, ...).
    void page(std::string path, std::string body, std::string content_type = "text/html; charset=utf-8",
              std::map<std::string, std::string> headers = {});
    // Answers `path` with a 302 redirect to `location`.
    void redirect(std::string path, std::string location);
    // Requests for `path` are held unanswered while the server runs, so a
    // navigation there stays pending.
    void hold(std::string path);
    // How many requests for held paths have arrived.
    int held() const;
    // Serves `first_part` at `path` as the start of a response that does not
    // end while the server runs (a transfer in progress).
    void unfinished_page(std::string path, std::string first_part, std::string content_type,
                         std::map<std::string, std::string> headers = {});
    std::string url(std::string_view path = "/") const;
    // The Accept-Language header of the last request for `path` (empty when
    // it had none); nothing when `path` was never asked for.
    std::optional<std::string> accept_language(std::string_view path) const;
    std::string origin() const;
    int port() const noexcept { return port_; }

    struct Page {
        std::string body;
        std::string content_type;
        std::map<std::string, std::string> headers;
        unsigned status = 200;
        bool unfinished = false;  // the body is only the start of the response
    };

private:
    struct State;
    std::unique_ptr<State> state_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace e2e
