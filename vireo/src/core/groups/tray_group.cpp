// The `tray` command group.
#include "core/groups/tray_group.hpp"

#include "core/groups/lookup.hpp"
#include "vireo/args.hpp"

namespace vireo {
namespace {

Result<std::shared_ptr<TrayIcon>> tray_resource(const ResourceTable& resources, const std::string& window,
                                                uint64_t rid) {
    auto resource = resources.get(window, rid);
    if (!resource) return Error{resource.error()};
    auto icon = std::dynamic_pointer_cast<TrayIcon>(*resource);
    if (!icon) return fail("resource " + std::to_string(rid) + " is not a tray icon");
    return icon;
}

// Optional field readers that store into the icon when the key is present.
Result<void> read_fields(TrayIcon& icon, const Payload& payload, const std::string& window, std::string_view command,
                         const ResourceTable& resources) {
    const Json* object = std::get_if<Json>(&payload);
    const auto has = [&](const char* key) { return object && object->is_object() && object->contains(key); };
    if (has("icon")) {
        auto rid = args::optional_unsigned_integer(payload, command, "icon");
        if (!rid) return Error{rid.error()};
        icon.icon.reset();
        if (*rid) {
            auto image = image_resource(resources, window, **rid);
            if (!image) return Error{image.error()};
            icon.icon = std::move(*image);
        }
    }
    if (has("menu")) {
        auto rid = args::optional_unsigned_integer(payload, command, "menu");
        if (!rid) return Error{rid.error()};
        icon.menu.reset();
        if (*rid) {
            auto menu = menu_resource(resources, window, **rid);
            if (!menu) return Error{menu.error()};
            icon.menu = std::move(*menu);
        }
    }
    for (auto [key, field] : {std::pair{"tooltip", &icon.tooltip}, {"title", &icon.title}, {"path", &icon.temp_dir}}) {
        if (!has(key)) continue;
        auto text = args::optional_string(payload, command, key);
        if (!text) return Error{text.error()};
        *field = std::string(text->value_or(""));
    }
    for (auto [key, field] : {std::pair{"visible", &icon.visible},
                              {"show_menu_on_left_click", &icon.menu_on_left_click},
                              {"as_template", &icon.icon_as_template}}) {
        if (!has(key)) continue;
        auto flag = args::boolean(payload, command, key);
        if (!flag) return Error{flag.error()};
        *field = *flag;
    }
    return {};
}

// The one key each setter takes.
std::string_view setter_key(std::string_view command) {
    if (command == "set_icon") return "icon";
    if (command == "set_menu") return "menu";
    if (command == "set_tooltip") return "tooltip";
    if (command == "set_title") return "title";
    if (command == "set_visible") return "visible";
    if (command == "set_show_menu_on_left_click") return "show_menu_on_left_click";
    if (command == "set_temp_dir_path") return "path";
    if (command == "set_icon_as_template") return "as_template";
    return {};
}

}  // namespace

const TrayGroup::Entry* TrayGroup::live(std::string_view id) {
    auto it = by_id_.find(id);
    if (it == by_id_.end()) return nullptr;
    if (it->second.icon.expired()) {
        by_id_.erase(it);
        return nullptr;
    }
    return &it->second;
}

bool TrayGroup::handle(std::string_view command, Invoke& call, const CommandEnv&) {
    const auto answer = [&](const Result<Json>& result) {
        if (result) std::move(call.reply).resolve(*result);
        else std::move(call.reply).reject(result.error());
        return true;
    };
    if (command == "new") {
        auto id = args::optional_string(call.payload, command, "id");
        if (!id) return answer(Error{id.error()});
        std::string name(id->value_or(""));
        if (name.empty()) {
            do name = "tray-" + std::to_string(next_id_++);
            while (live(name) != nullptr);
        } else if (live(name) != nullptr) {
            return answer(fail("a tray icon `" + name + "` exists already"));
        }
        if (slot_.system == nullptr) return answer(fail("tray icons are not available on this platform yet"));
        auto icon = std::make_shared<TrayIcon>();
        icon->id = name;
        icon->window = call.window;
        if (auto read = read_fields(*icon, call.payload, call.window, command, resources_); !read)
            return answer(Error{read.error()});
        auto presence = slot_.system->show_tray(*icon);
        if (!presence) return answer(Error{presence.error()});
        icon->presence = std::move(*presence);
        const ResourceId rid = resources_.add(call.window, icon);
        by_id_[name] = Entry{call.window, rid, icon};
        return answer(Json{{"rid", rid}, {"id", name}});
    }
    if (command == "get_by_id" || command == "remove_by_id") {
        auto id = args::string(call.payload, command, "id");
        if (!id) return answer(Error{id.error()});
        // Only the calling window's own icons: their ids are resources of its table.
        const Entry* entry = live(*id);
        if (entry != nullptr && entry->window != call.window) entry = nullptr;
        if (command == "get_by_id") return answer(entry ? Json(entry->rid) : Json(nullptr));
        if (entry == nullptr) return answer(fail("no tray icon `" + std::string(*id) + "`"));
        auto closed = resources_.close(entry->window, entry->rid);
        by_id_.erase(std::string(*id));
        if (!closed) return answer(Error{closed.error()});
        return answer(Json(nullptr));
    }
    const std::string_view key = setter_key(command);
    if (key.empty()) return false;
    auto rid = args::unsigned_integer(call.payload, command, "rid");
    if (!rid) return answer(Error{rid.error()});
    auto icon = tray_resource(resources_, call.window, *rid);
    if (!icon) return answer(Error{icon.error()});
    const Json* object = std::get_if<Json>(&call.payload);
    if (object == nullptr || !object->is_object() || !object->contains(key))
        return answer(fail("invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                           "`: command " + std::string(command) + " missing required key " + std::string(key)));
    // Only the setter's own key is read, so one call changes one thing.
    Json only = Json::object();
    only[std::string(key)] = (*object)[std::string(key)];
    if (auto read = read_fields(**icon, Payload(std::move(only)), call.window, command, resources_); !read)
        return answer(Error{read.error()});
    if ((*icon)->presence) (*icon)->presence->update();
    return answer(Json(nullptr));
}

}  // namespace vireo
