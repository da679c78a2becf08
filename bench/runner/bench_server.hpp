// The benchmark page's server: HTTPS on 127.0.0.1 with a throwaway
// certificate, on its own thread. It serves the page (cross-origin isolated,
// so performance.now() has a fine resolution), collects the events pages post
// to /event with their arrival time, and holds each GET /next until the runner
// hands out the next task.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace bench {

using Clock = std::chrono::steady_clock;

struct Event {
    nlohmann::json body;
    Clock::time_point arrival;
};

class BenchServer {
public:
    // Listens on 127.0.0.1:`port`; throws std::runtime_error when it cannot.
    BenchServer(int port, const std::string& cert_file, const std::string& key_file, std::string page);
    ~BenchServer();
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    // Forgets earlier events and answers any held /next with an empty task.
    void reset();
    // The next event whose "type" is `type`, waiting at most `timeout`.
    std::optional<Event> wait_event(const std::string& type, std::chrono::milliseconds timeout);
    // Answers the page's /next (now, or when it asks) with `task`.
    void send_task(const nlohmann::json& task);

    struct State;  // shared with the server thread's handlers

private:
    std::unique_ptr<State> state_;
    std::thread thread_;
};

}  // namespace bench
