// The `event` command group and the channel's `fetch`.
#include "core/groups/event_group.hpp"

#include "core/groups/listeners.hpp"

#include "vireo/args.hpp"

namespace vireo {
namespace {

Json payload_of(const Invoke& call) {
    // Throws std::bad_variant_access when the payload is not Json, so both callers come after the
    // check of the event name argument. Without a `payload` key the event is still emitted,
    // carrying null.
    const Json& args = std::get<Json>(call.payload);
    const auto it = args.is_object() ? args.find("payload") : args.end();
    return it == args.end() ? Json(nullptr) : *it;
}

}  // namespace

bool EventGroup::handle(std::string_view command, Invoke& call, const CommandEnv&) {
    // Testing the command before the name leaves call.reply untouched for a command that is not
    // this group's.
    if (command != "listen" && command != "unlisten" && command != "emit" && command != "emit_to") return false;
    auto name = event_name(call, command);
    if (!name) return std::move(call.reply).reject(name.error()), true;
    if (command == "listen") {
        // `listen` and `unlisten` answer the call themselves, so nothing may use call.reply after
        // them.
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
    // The reply moves into the bus, which has to answer it from here on; `true` says only that the
    // command was recognized.
    bus_.fetch(*document, std::move(call.reply));
    return true;
}

}  // namespace vireo
