// Whether an address's server takes connections, asked without loading it
// (address_probe.cpp).
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

namespace vireo::gtk {

// Connects to the host and port of `uri` (http or https, their default
// ports) and calls `done(true)` once a connection is made, `done(false)` when
// none can be; `done` is not called when `cancellable` is cancelled first.
void probe_address(const std::string& uri, GCancellable* cancellable, std::function<void(bool)> done);

}  // namespace vireo::gtk
