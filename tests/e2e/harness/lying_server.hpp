// A bare HTTP server on 127.0.0.1 that answers exactly as told, lies
// included: the head a test writes (a Content-Length it does not keep),
// then some body bytes, then a bare close, or a connection held open until
// the server goes (a download that never ends).
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace e2e {

class LyingServer {
public:
    struct Answer {
        std::string head;   // status line and headers, without the blank line
        std::string body;   // what is sent of the body
        bool hold = false;  // keep the connection open after the body
    };

    LyingServer();
    ~LyingServer();
    LyingServer(const LyingServer&) = delete;
    LyingServer& operator=(const LyingServer&) = delete;

    void answer(std::string path, Answer answer);
    std::string url(std::string_view path) const;

private:
    void serve(int client);

    int listener_ = -1;
    int stop_[2] = {-1, -1};  // a pipe: written to stop every thread
    int port_ = 0;
    std::mutex mutex_;
    std::map<std::string, Answer, std::less<>> answers_;
    std::vector<std::thread> clients_;
    std::thread acceptor_;
};

}  // namespace e2e
