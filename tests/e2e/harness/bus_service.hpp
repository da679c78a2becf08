// One D-Bus object served under a well-known name on a test's private bus,
// from a thread of its own: the stand-in desktop services build on it.
#pragma once

#include <gio/gio.h>

#include <future>
#include <string>
#include <thread>

namespace e2e {

class BusService {
public:
    // Connects to the bus at `address`, exports `path` with the first
    // interface of `xml` (calls go to `on_call` with `data`) and requests
    // `name`; waits up to 10 s for all of it. ready() says whether it worked.
    BusService(const std::string& address, const char* name, const char* path, const char* xml,
               GDBusInterfaceMethodCallFunc on_call, void* data);
    ~BusService();
    BusService(const BusService&) = delete;
    BusService& operator=(const BusService&) = delete;

    bool ready() const noexcept { return ready_; }
    // Emits a signal of the object's interface to every listener (any thread).
    void emit(const char* signal, GVariant* args);

private:
    void serve(std::string address, const char* xml, GDBusInterfaceMethodCallFunc on_call, void* data,
               std::promise<bool> started);

    std::string name_, path_, interface_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* bus_ = nullptr;
    GDBusInterfaceVTable vtable_{};
    bool ready_ = false;
    std::thread thread_;
};

}  // namespace e2e
