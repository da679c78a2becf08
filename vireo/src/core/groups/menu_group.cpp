// The `menu` command group.
#include "core/groups/menu_group.hpp"

#include <functional>
#include <map>

#include "core/groups/lookup.hpp"
#include "vireo/args.hpp"

namespace vireo {
namespace {

// A command's work on the caller's menu `rid`; its answer or an error.
using MenuCommand = std::function<Result<Json>(Menu&, const Invoke&, std::string_view command)>;

Result<std::string_view> item_id(const Invoke& call, std::string_view command) {
    return args::string(call.payload, command, "id");
}

// The item the call's `id` names.
Result<MenuItem*> named_item(Menu& menu, const Invoke& call, std::string_view command) {
    auto id = item_id(call, command);
    if (!id) return Error{id.error()};
    // The pointer reaches into the menu's own items, so use it at once and do not keep it across
    // an insertion or a removal.
    MenuItem* item = find_item(menu, *id);
    if (item == nullptr) return fail("the menu has no item `" + std::string(*id) + "`");
    return item;
}

// The item `id` names, which must be of `kind`.
Result<MenuItem*> item_of_kind(Menu& menu, const Invoke& call, std::string_view command, ItemKind kind) {
    auto item = named_item(menu, call, command);
    if (!item) return item;
    // The message knows just two kinds, check and icon, which are those the callers pass; a
    // further kind would need its own wording.
    if ((*item)->kind != kind)
        return fail("item `" + (*item)->id + "` is not " + (kind == ItemKind::check ? "a check item" : "an icon item"));
    return item;
}

// Two layers: the outer Result fails on a bad argument, while an empty optional inside means the
// menu's top level.
Result<std::optional<std::string_view>> parent_of(const Invoke& call, std::string_view command) {
    return args::optional_string(call.payload, command, "parent");
}

// `items`: one item description or a sequence of them.
Result<std::vector<MenuItem>> new_items(const Invoke& call, std::string_view command, const ImageLookup& images) {
    const Json* object = std::get_if<Json>(&call.payload);
    // All three tests must come before the lookup below: the payload may not be Json, and
    // operator[] on a const object requires the key to exist.
    if (object == nullptr || !object->is_object() || !object->contains("items"))
        return fail("invalid args `items` for command `" + std::string(command) + "`: command " + std::string(command) +
                    " missing required key items");
    const Json& items = (*object)["items"];
    // A single description becomes a list of one, so callers handle one form only. push_back moves
    // the item in, where a braced list would copy it.
    if (items.is_object()) {
        auto item = item_from_json(items, images);
        if (!item) return Error{item.error()};
        std::vector<MenuItem> one;
        one.push_back(std::move(*item));
        return one;
    }
    return items_from_json(items, images);
}

// Turns success without a value into the JSON null that the page receives, and keeps an error as
// it is.
Result<Json> done(Result<void> result) {
    if (!result) return Error{result.error()};
    return Json(nullptr);
}

// A setter: reads `key` with `read` and stores it through `set`.
template <class Read, class Set>
Result<Json> set_field(Result<MenuItem*> item, Read read, Set set) {
    // The item's error comes before the value's, and `set` runs only when both are good, so a
    // refused argument leaves the item as it was.
    if (!item) return Error{item.error()};
    auto value = read();
    if (!value) return Error{value.error()};
    return done(set(**item, *value));
}

}  // namespace

// Commands are tried in order: those that need no existing menu, then the table of simple ones,
// then those that need more than the table's functions are given. `run` finds the menu for the
// last two sorts, and `answer` sends the result.
bool MenuGroup::handle(std::string_view command, Invoke& call, const CommandEnv&) {
    // Returns true so that a branch can reply and leave in one statement. It uses up call.reply,
    // so each path may go through it once.
    const auto answer = [&](const Result<Json>& result) {
        if (result) std::move(call.reply).resolve(*result);
        else std::move(call.reply).reject(result.error());
        return true;
    };
    // Image ids inside item descriptions are looked up among the resources of the calling window.
    const ImageLookup images = [&](uint64_t rid) { return image_resource(resources_, call.window, rid); };
    const auto changed = [this](const Menu& menu, Result<Json> result) {
        // The system hears only of changes that succeeded. Without a system the menu itself is
        // still changed and the result is passed on unaltered.
        if (result && slot_.system != nullptr) slot_.system->menu_changed(menu);
        return result;
    };
    const auto make_menu = [&](std::vector<MenuItem> items) -> Result<Json> {
        auto menu = std::make_shared<Menu>();
        // Items go in at the top level before the menu has a hook or a resource id, so when one is
        // refused the half-built menu is simply dropped.
        if (auto inserted = insert_items(*menu, std::nullopt, 0, std::move(items)); !inserted)
            return Error{inserted.error()};
        // The hook captures the slot and not the system pointer inside it, so it sees whichever
        // system is set when it runs. The slot must therefore outlive each menu made here.
        menu->gone = [&slot = slot_](const Menu* gone) {
            if (slot.system != nullptr) slot.system->menu_gone(gone);
        };
        return Json(resources_.add(call.window, menu));
    };

    // Answered with an error of their own instead of `false`, so the page learns why the command
    // does nothing here.
    if (command == "set_as_help_menu_for_nsapp" || command == "set_as_windows_menu_for_nsapp") {
        // Appended, not concatenated: g++ 12 warns (-Wrestrict) wrongly on
        // the concatenation here.
        std::string text = "`";
        text.append(command).append("` exists only on macOS");
        return answer(fail(text));
    }
    if (command == "new") {
        const Json* object = std::get_if<Json>(&call.payload);
        // For `new` the items are optional: without them, or with a payload that is not a JSON
        // object, the page gets an empty menu. The commands that add to a menu insist on `items`.
        if (object == nullptr || !object->is_object() || !object->contains("items")) return answer(make_menu({}));
        auto items = new_items(call, command, images);
        if (!items) return answer(Error{items.error()});
        return answer(make_menu(std::move(*items)));
    }
    if (command == "create_default") return answer(make_menu(default_menu_items()));

    // Built on the first call and kept for all later ones, so these functions must capture nothing
    // from the enclosing call; a captured local would dangle by the second call. Menu, call and
    // command name come in as parameters instead.
    static const std::map<std::string_view, MenuCommand> commands = {
        {"items",
         [](Menu& menu, const Invoke& call, std::string_view command) -> Result<Json> {
             auto parent = parent_of(call, command);
             if (!parent) return Error{parent.error()};
             // Without a parent this is the top-level list, otherwise that of the named submenu.
             auto list = item_list(menu, *parent);
             if (!list) return Error{list.error()};
             Json out = Json::array();
             for (const MenuItem& item : **list) out.push_back(item_json(item));
             return out;
         }},
        {"get",
         [](Menu& menu, const Invoke& call, std::string_view command) -> Result<Json> {
             auto item = named_item(menu, call, command);
             if (!item) return Error{item.error()};
             return item_json(**item);
         }},
        {"remove",
         [](Menu& menu, const Invoke& call, std::string_view command) -> Result<Json> {
             auto id = item_id(call, command);
             if (!id) return Error{id.error()};
             // Answers null, whereas `remove_at` describes the item it took out, since its caller
             // gave only a position.
             return done(remove_item(menu, *id));
         }},
        {"remove_at",
         [](Menu& menu, const Invoke& call, std::string_view command) -> Result<Json> {
             auto parent = parent_of(call, command);
             if (!parent) return Error{parent.error()};
             auto position = args::unsigned_integer(call.payload, command, "position");
             if (!position) return Error{position.error()};
             auto removed = remove_item_at(menu, *parent, *position);
             if (!removed) return Error{removed.error()};
             return item_json(*removed);
         }},
        {"text",
         [](Menu& menu, const Invoke& call, std::string_view command) -> Result<Json> {
             auto item = named_item(menu, call, command);
             if (!item) return Error{item.error()};
             return Json((*item)->text);
         }},
        {"set_text",
         [](Menu& menu, const Invoke& call, std::string_view command) {
             return set_field(
                 named_item(menu, call, command), [&] { return args::string(call.payload, command, "text"); },
                 [](MenuItem& item, std::string_view text) -> Result<void> {
                     item.text = std::string(text);
                     return {};
                 });
         }},
        {"is_enabled",
         [](Menu& menu, const Invoke& call, std::string_view command) -> Result<Json> {
             auto item = named_item(menu, call, command);
             if (!item) return Error{item.error()};
             return Json((*item)->enabled);
         }},
        {"set_enabled",
         [](Menu& menu, const Invoke& call, std::string_view command) {
             return set_field(
                 named_item(menu, call, command), [&] { return args::boolean(call.payload, command, "enabled"); },
                 [](MenuItem& item, bool enabled) -> Result<void> {
                     item.enabled = enabled;
                     return {};
                 });
         }},
        {"is_checked",
         [](Menu& menu, const Invoke& call, std::string_view command) -> Result<Json> {
             // A query on an item of another kind is an error, not `false`, so the page can tell
             // an unchecked item from one that cannot be checked.
             auto item = item_of_kind(menu, call, command, ItemKind::check);
             if (!item) return Error{item.error()};
             return Json((*item)->checked);
         }},
        {"set_checked",
         [](Menu& menu, const Invoke& call, std::string_view command) {
             return set_field(
                 item_of_kind(menu, call, command, ItemKind::check),
                 [&] { return args::boolean(call.payload, command, "checked"); },
                 [](MenuItem& item, bool checked) -> Result<void> {
                     item.checked = checked;
                     return {};
                 });
         }},
        {"set_accelerator",
         [](Menu& menu, const Invoke& call, std::string_view command) {
             return set_field(
                 named_item(menu, call, command),
                 [&] { return args::optional_string(call.payload, command, "accelerator"); },
                 [](MenuItem& item, std::optional<std::string_view> text) -> Result<void> {
                     // Tested before the text, so these two kinds are refused even when the call
                     // would only clear the accelerator.
                     if (item.kind == ItemKind::separator || item.kind == ItemKind::submenu)
                         return fail("a " + std::string(kind_name(item.kind)) + " has no accelerator");
                     // No text means that the item loses its accelerator.
                     if (!text) {
                         item.accelerator.reset();
                         return {};
                     }
                     auto accelerator = parse_accelerator(*text);
                     if (!accelerator) return Error{accelerator.error()};
                     // Assigned only after parsing has succeeded, so a bad text leaves the
                     // previous accelerator in force.
                     item.accelerator = *accelerator;
                     return {};
                 });
         }},
    };

    // Read before the command is known, but an error is only kept here and reported by `run`. An
    // unknown command thus still ends in `false` and not in a complaint about `rid`.
    auto rid = args::unsigned_integer(call.payload, command, "rid");
    // Runs `body` on the caller's menu, or returns the first error of reading the id or finding
    // the menu. The shared pointer held here keeps the menu alive while `body` works.
    const auto run = [&](const auto& body) -> Result<Json> {
        if (!rid) return Error{rid.error()};
        auto menu = menu_resource(resources_, call.window, *rid);
        if (!menu) return Error{menu.error()};
        return body(*menu);
    };
    const auto shown = [&](auto show) {
        return run([&](const std::shared_ptr<Menu>& menu) -> Result<Json> {
            // Comes after the menu lookup, so a wrong `rid` is reported as such even where no menu
            // system exists.
            if (slot_.system == nullptr) return fail("menus are not available on this platform yet");
            return done(show(*slot_.system, menu));
        });
    };

    if (auto it = commands.find(command); it != commands.end())
        return answer(run([&](const std::shared_ptr<Menu>& menu) {
            // Whatever is not listed here counts as a change and is reported to the menu system,
            // so a new read-only command in the table has to be added to this list as well.
            const bool query = command == "items" || command == "get" || command == "text" || command == "is_enabled" ||
                               command == "is_checked";
            auto result = it->second(*menu, call, command);
            return query ? result : changed(*menu, std::move(result));
        }));
    if (command == "append" || command == "prepend" || command == "insert")
        return answer(run([&](const std::shared_ptr<Menu>& menu) -> Result<Json> {
            auto parent = parent_of(call, command);
            if (!parent) return Error{parent.error()};
            // Finding the list first reports an unknown parent before any item is parsed, and
            // gives the length that `append` needs.
            auto list = item_list(*menu, *parent);
            if (!list) return Error{list.error()};
            // In a list of three items `append` inserts at 3 and `prepend` at 0, while `insert`
            // replaces the 0 with the `position` from the call.
            size_t position = command == "append" ? (*list)->size() : 0;
            if (command == "insert") {
                auto at = args::unsigned_integer(call.payload, command, "position");
                if (!at) return Error{at.error()};
                position = *at;
            }
            auto items = new_items(call, command, images);
            if (!items) return Error{items.error()};
            return changed(*menu, done(insert_items(*menu, *parent, position, std::move(*items))));
        }));
    // Kept out of the table because it needs `images`, which belongs to this one call.
    if (command == "set_icon")
        return answer(run([&](const std::shared_ptr<Menu>& menu) -> Result<Json> {
            auto item = item_of_kind(*menu, call, command, ItemKind::icon);
            if (!item) return Error{item.error()};
            auto icon = args::optional_unsigned_integer(call.payload, command, "icon");
            if (!icon) return Error{icon.error()};
            std::shared_ptr<const Image> image;
            // Without an `icon` argument the image stays null, which takes the icon away. An id
            // that cannot be found returns before the assignment, so the old icon stays.
            if (*icon) {
                auto found = images(**icon);
                if (!found) return Error{found.error()};
                image = std::move(*found);
            }
            (*item)->icon = std::move(image);
            return changed(*menu, Json(nullptr));
        }));
    if (command == "set_as_window_menu" || command == "popup") {
        auto label = args::optional_string(call.payload, command, "label");
        if (!label) return answer(Error{label.error()});
        // The window defaults to the calling one. The functions below hold this string by
        // reference, which works because `shown` runs them before the branch is left.
        const std::string target(label->value_or(call.window));
        if (command == "set_as_window_menu")
            return answer(shown([&](MenuSystem& system, const std::shared_ptr<Menu>& menu) {
                return system.set_window_menu(target, menu);
            }));
        auto x = args::optional_number(call.payload, command, "x");
        if (!x) return answer(Error{x.error()});
        auto y = args::optional_number(call.payload, command, "y");
        if (!y) return answer(Error{y.error()});
        // Both or neither: x = 10 alone is an error, and with neither `at` stays empty, so the
        // system gets no position.
        if (x->has_value() != y->has_value()) return answer(fail("a popup position needs both `x` and `y`"));
        std::optional<std::pair<double, double>> at;
        // This tests whether x was given, not its value, so a popup at 0, 0 keeps its position.
        if (*x) at.emplace(**x, **y);
        return answer(shown(
            [&](MenuSystem& system, const std::shared_ptr<Menu>& menu) { return system.popup(target, menu, at); }));
    }
    if (command == "set_as_app_menu")
        return answer(
            shown([&](MenuSystem& system, const std::shared_ptr<Menu>& menu) { return system.set_app_menu(menu); }));
    // No branch has used the reply by now, so the command counts as not handled.
    return false;
}

}  // namespace vireo
