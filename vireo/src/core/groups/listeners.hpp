// Page listeners on the event bus, shared by the `event` group (listen,
// unlisten) and the `app` group (register_listener, remove_listener: page
// listeners for application-wide events, those emitted to everyone).
#pragma once

#include <string_view>

#include "core/models/event_bus.hpp"
#include "vireo/invoke.hpp"
#include "vireo/result.hpp"

namespace vireo {

// The call's `event` argument, checked.
Result<std::string_view> event_name(const Invoke& call, std::string_view command);
// The calling document named by the call's `document` argument.
Result<PageDocument> document_of(const Invoke& call, std::string_view command);
// listen {event, document} -> id, for the event group and the app group alike.
void listen(EventBus& bus, std::string_view command, std::string_view name, Invoke& call, bool app_only);
// unlisten {event, id} -> null.
void unlisten(EventBus& bus, std::string_view command, Invoke& call);

// The `app` group's register_listener {event, document} -> id and
// remove_listener {event, id} -> null. False for any other command.
bool handle_app_listener(EventBus& bus, std::string_view command, Invoke& call);

}  // namespace vireo
