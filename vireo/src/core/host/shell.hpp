// The shell as one object: context, command groups, gate, worker pool,
// bridge and the scripts every page gets. Built on the main thread by
// Builder::run and handed to the platform backend.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/bridge/bridge.hpp"
#include "core/models/event_bus.hpp"
#include "core/host/menu_system.hpp"
#include "core/models/resources.hpp"
#include "core/groups/window_group.hpp"
#include "core/bridge/gate.hpp"
#include "vireo/app.hpp"
#include "core/host/worker_pool.hpp"

namespace vireo {

struct Shell {
    Shell(Context context, std::vector<std::unique_ptr<Plugin>> plugins, InvokeHandler handler,
          std::vector<std::function<void(App&)>> setup);
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    Context context;
    EventBus events;           // before the command groups that use it
    WindowSystemSlot windows;  // the backend puts itself here
    MenuSystemSlot menus;      // the backend's menus and tray icons, where it has them
    ResourceTable resources;
    std::vector<std::unique_ptr<Plugin>> plugins;
    PermissionGate gate;
    WorkerPool pool;
    Bridge bridge;
    std::vector<std::function<void(App&)>> setup;
    // Injected at document start into every page: the bridge object first,
    // then the extensions' scripts.
    std::vector<Script> scripts;
};

// The bridge script with `key` in place.
std::string bridge_script(std::string_view key);

}  // namespace vireo
