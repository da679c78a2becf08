// Page listeners on the event bus (listeners.hpp).
#include "core/groups/listeners.hpp"

#include "vireo/args.hpp"

namespace vireo {

// The event name argument, checked.
Result<std::string_view> event_name(const Invoke& call, std::string_view command) {
    auto name = args::string(call.payload, command, "event");
    if (!name) return name;
    // The rule is applied after the argument was read, so an absent name gives the error of
    // args::string and a badly formed one gives this message.
    if (!valid_event_name(*name))
        return fail("invalid args `event` for command `" + std::string(command) +
                    "`: event names hold only letters, digits and -/:_ (1 to 256 characters)");
    return name;
}

Result<PageDocument> document_of(const Invoke& call, std::string_view command) {
    auto id = args::string(call.payload, command, "document");
    if (!id) return Error{id.error()};
    // The document id is copied into a string, so the result does not depend on the lifetime of
    // the call's payload.
    return PageDocument{call.window, call.webview, std::string(*id)};
}

// listen / unlisten, for the event group and the app group alike.
void listen(EventBus& bus, std::string_view command, std::string_view name, Invoke& call, bool app_only) {
    // Without a document nothing is registered. Otherwise the bus receives `app_only` as given,
    // and its listener id becomes the answer the page later hands to `unlisten`.
    auto document = document_of(call, command);
    if (!document) return std::move(call.reply).reject(document.error());
    std::move(call.reply).resolve(bus.listen_page(*document, std::string(name), app_only));
}

void unlisten(EventBus& bus, std::string_view command, Invoke& call) {
    auto id = args::unsigned_integer(call.payload, command, "id");
    if (!id) return std::move(call.reply).reject(id.error());
    // The listener is named by its id together with the calling window and webview; no document
    // argument is read, so that field stays empty.
    if (!bus.unlisten_page(PageDocument{call.window, call.webview, {}}, *id))
        return std::move(call.reply).reject("no listener " + std::to_string(*id) + " in this view");
    std::move(call.reply).resolve(nullptr);
}

bool handle_app_listener(EventBus& bus, std::string_view command, Invoke& call) {
    // Other commands leave before the event name is read, so they return false with the reply
    // unused instead of being rejected for a missing `event`.
    if (command != "register_listener" && command != "remove_listener") return false;
    // Removal needs a well-formed event name too, although `unlisten` goes by the id alone.
    auto name = event_name(call, command);
    if (!name) return std::move(call.reply).reject(name.error()), true;
    if (command == "register_listener") listen(bus, command, *name, call, /*app_only=*/true);
    else unlisten(bus, command, call);
    return true;
}

}  // namespace vireo
