// The `event` command group and the channel's `fetch`.
#include "core/event_group.hpp"

#include "vireo/args.hpp"

namespace vireo {
namespace {

// The event name argument, checked.
Result<std::string_view> event_name(const Invoke& call, std::string_view command) {
    auto name = args::string(call.payload, command, "event");
    if (!name) return name;
    if (!valid_event_name(*name))
        return fail("invalid args `event` for command `" + std::string(command) +
                    "`: event names hold only letters, digits and -/:_ (1 to 256 characters)");
    return name;
}

Result<PageDocument> document_of(const Invoke& call, std::string_view command) {
    auto id = args::string(call.payload, command, "document");
    if (!id) return Error{id.error()};
    return PageDocument{call.window, call.webview, std::string(*id)};
}

Json payload_of(const Invoke& call) {
    const Json& args = std::get<Json>(call.payload);
    const auto it = args.is_object() ? args.find("payload") : args.end();
    return it == args.end() ? Json(nullptr) : *it;
}

// listen / unlisten, for the event group and the app group alike.
void listen(EventBus& bus, std::string_view command, std::string_view name, Invoke& call, bool app_only) {
    auto document = document_of(call, command);
    if (!document) return std::move(call.reply).reject(document.error());
    std::move(call.reply).resolve(bus.listen_page(*document, std::string(name), app_only));
}

void unlisten(EventBus& bus, std::string_view command, Invoke& call) {
    auto id = args::unsigned_integer(call.payload, command, "id");
    if (!id) return std::move(call.reply).reject(id.error());
    if (!bus.unlisten_page(PageDocument{call.window, call.webview, {}}, *id))
        return std::move(call.reply).reject("no listener " + std::to_string(*id) + " in this view");
    std::move(call.reply).resolve(nullptr);
}

}  // namespace

bool handle_app_listener(EventBus& bus, std::string_view command, Invoke& call) {
    if (command != "register_listener" && command != "remove_listener") return false;
    auto name = event_name(call, command);
    if (!name) return std::move(call.reply).reject(name.error()), true;
    if (command == "register_listener") listen(bus, command, *name, call, /*app_only=*/true);
    else unlisten(bus, command, call);
    return true;
}

bool EventGroup::handle(std::string_view command, Invoke& call, const CommandEnv&) {
    if (command != "listen" && command != "unlisten" && command != "emit" && command != "emit_to") return false;
    auto name = event_name(call, command);
    if (!name) return std::move(call.reply).reject(name.error()), true;
    if (command == "listen") {
        listen(bus_, command, *name, call, /*app_only=*/false);
    } else if (command == "unlisten") {
        unlisten(bus_, command, call);
    } else if (command == "emit") {
        bus_.emit(*name, payload_of(call));
        std::move(call.reply).resolve(nullptr);
    } else {
        auto target = args::string(call.payload, command, "target");
        if (!target) return std::move(call.reply).reject(target.error()), true;
        bus_.emit_to(*target, *name, payload_of(call));
        std::move(call.reply).resolve(nullptr);
    }
    return true;
}

bool ChannelGroup::handle(std::string_view command, Invoke& call, const CommandEnv&) {
    if (command != "fetch") return false;
    auto document = document_of(call, command);
    if (!document) return std::move(call.reply).reject(document.error()), true;
    bus_.fetch(*document, std::move(call.reply));
    return true;
}

}  // namespace vireo
