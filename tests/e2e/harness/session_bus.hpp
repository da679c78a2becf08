// A private D-Bus session bus for one test, and a stand-in file manager on it
// that records the org.freedesktop.FileManager1 calls it receives.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "process.hpp"

namespace e2e {

class SessionBus {
public:
    SessionBus();  // starts dbus-daemon and waits for its address
    const std::string& address() const noexcept { return address_; }

private:
    std::unique_ptr<Process> daemon_;
    std::string address_;
};

class FileManagerService {
public:
    struct Call {
        std::string method;             // ShowItems, ShowFolders or ShowItemProperties
        std::vector<std::string> uris;  // as received
        friend bool operator==(const Call&, const Call&) = default;
        friend auto operator<=>(const Call&, const Call&) = default;
    };

    // Owns org.freedesktop.FileManager1 on the bus at `address`, serving it
    // from its own thread; ready() says whether the name was acquired.
    explicit FileManagerService(const std::string& address);
    ~FileManagerService();
    FileManagerService(const FileManagerService&) = delete;
    FileManagerService& operator=(const FileManagerService&) = delete;

    bool ready() const noexcept;
    std::vector<Call> calls() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace e2e
