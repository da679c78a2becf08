// The `event` command group and the channel's `fetch`.
#include "core/event_group.hpp"

#include "vireo/args.hpp"

namespace vireo {
namespace {

// The event name argument, checked.
Result<std::string_view> event_name(const Invoke& call, std::string_view command) {
    auto name = args::string(call.payload, command, "event");
    if (!name) return name;
    // An error from args::string has already passed through; a string that was found must also fit
    // the character set, so `app/ready:1` fits and `app ready` is turned down for its space.
    if (!valid_event_name(*name))
        return fail("invalid args `event` for command `" + std::string(command) +
                    "`: event names hold only letters, digits and -/:_ (1 to 256 characters)");
    return name;
}

Result<PageDocument> document_of(const Invoke& call, std::string_view command) {
    auto id = args::string(call.payload, command, "document");
    if (!id) return Error{id.error()};
    // Window and webview come from the call and only the document id from the arguments, so the
    // arguments cannot name another view.
    return PageDocument{call.window, call.webview, std::string(*id)};
}

Json payload_of(const Invoke& call) {
    // std::get throws std::bad_variant_access unless the payload holds Json, so handle reads the
    // event name first. A missing `payload` key gives null, the same as an explicit null.
    const Json& args = std::get<Json>(call.payload);
    const auto it = args.is_object() ? args.find("payload") : args.end();
    return it == args.end() ? Json(nullptr) : *it;
}

}  // namespace

bool EventGroup::handle(std::string_view command, Invoke& call, const CommandEnv&) {
    // False is returned before call.reply is touched; from here on each path uses up the reply
    // once and returns true, a rejection included.
    if (command != "listen" && command != "unlisten" && command != "emit" && command != "emit_to") return false;
    auto name = event_name(call, command);
    if (!name) return std::move(call.reply).reject(name.error()), true;
    if (command == "listen") {
        auto document = document_of(call, command);
        if (!document) return std::move(call.reply).reject(document.error()), true;
        std::move(call.reply).resolve(bus_.listen_page(*document, std::string(*name)));
    } else if (command == "unlisten") {
        const Json& args = std::get<Json>(call.payload);
        const auto id = args.find("id");
        // is_number_integer turns down 1.0 and "1" alike. Reading the id as int64_t makes a value
        // above 9223372036854775807 negative, so the last test refuses that too.
        if (id == args.end() || !id->is_number_integer() || id->get<int64_t>() < 0)
            return std::move(call.reply).reject("invalid args `id` for command `unlisten`: expected a listener id"),
                   true;
        if (!bus_.unlisten_page(PageDocument{call.window, call.webview, {}}, id->get<ListenerId>()))
            return std::move(call.reply).reject("no listener " + id->dump() + " in this view"), true;
        std::move(call.reply).resolve(nullptr);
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
