// A stand-in desktop notification service on a private session bus: owns
// org.freedesktop.Notifications, records what it is sent, and emits the
// service's signals when a test says so.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "process.hpp"

namespace e2e {

class NotificationService {
public:
    struct Notice {
        uint32_t id = 0;  // as the service answered
        std::string app_name, app_icon, summary, body;
        std::vector<std::string> actions;
        std::vector<std::string> hints;  // hint names
    };

    // Serves on the bus at `address` from its own thread; ready() says
    // whether the name was acquired. Its capabilities include body-markup.
    explicit NotificationService(const std::string& address);
    ~NotificationService();
    NotificationService(const NotificationService&) = delete;
    NotificationService& operator=(const NotificationService&) = delete;

    bool ready() const noexcept;
    std::vector<Notice> notices() const;
    std::vector<uint32_t> closed_by_client() const;  // CloseNotification calls
    // Waits until `count` notices have arrived.
    bool wait_notices(size_t count, std::chrono::milliseconds timeout = 10s) const;

    // The person clicked notification `id` (ActionInvoked with "default").
    void click(uint32_t id);
    // The same, with the compositor's token for the click sent first
    // (ActivationToken), as a service on Wayland does.
    void click(uint32_t id, const std::string& activation_token);
    // The notification left the screen (NotificationClosed; 2: dismissed).
    void dismiss(uint32_t id);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace e2e
