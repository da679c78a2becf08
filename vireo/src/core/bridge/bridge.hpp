// The native end of the command bridge: checks the per-run key, runs the
// permission gate and dispatches each call to its command group or to the
// application's command table.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge/gate.hpp"
#include "vireo/context.hpp"
#include "vireo/invoke.hpp"
#include "vireo/plugin.hpp"
#include "core/host/worker_pool.hpp"

namespace vireo {

using InvokeHandler = std::function<bool(Invoke&)>;

// Who made a call, as the engine recorded it (never taken from the message),
// and the app-local origin the backend serves to that view (app_origin.hpp).
struct CallSite {
    std::string window;
    std::string webview;
    std::string document_url;
    std::string served_origin;
};

class Bridge {
public:
    Bridge(std::string key, const Context& context, const PermissionGate& gate,
           std::span<const std::unique_ptr<Plugin>> plugins, InvokeHandler handler, WorkerPool& pool);

    const std::string& key() const noexcept { return key_; }

    // Handles one message; call on the main thread. Returns false when the
    // message was dropped (malformed, or a wrong key): no reply will come.
    // Otherwise `sink` receives exactly one answer, now or later.
    bool handle(std::string_view json, std::optional<std::span<const uint8_t>> bytes, const CallSite& site,
                std::shared_ptr<ReplySink> sink);

private:
    void dispatch(Invoke call);
    void run_plugin(Plugin& plugin, const std::string& command, Invoke call);

    std::string key_;
    const Context& context_;
    const PermissionGate& gate_;
    std::span<const std::unique_ptr<Plugin>> plugins_;
    InvokeHandler handler_;
    WorkerPool& pool_;
};

// Compares two keys in time independent of where they differ.
bool keys_equal(std::string_view a, std::string_view b) noexcept;

}  // namespace vireo
