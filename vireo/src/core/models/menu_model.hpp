// Menus as pages build them: items with ids, kinds, texts, check state,
// accelerators and icons; submenus held inline. A menu is a resource of the
// window that made it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/accelerator.hpp"
#include "core/models/resources.hpp"
#include "vireo/invoke.hpp"

namespace vireo {

enum class ItemKind { normal, check, icon, submenu, separator, predefined };

// Items whose action the shell performs itself.
enum class Predefined { copy, cut, paste, select_all, undo, redo, minimize, maximize, close_window, quit, about };

struct MenuItem {
    ItemKind kind = ItemKind::normal;
    std::string id;    // unique within its menu, submenus included
    std::string text;  // "&" marks the mnemonic, "&&" is a plain "&"
    bool enabled = true;
    bool checked = false;  // check items
    std::optional<Accelerator> accelerator;
    std::shared_ptr<const Image> icon;  // icon items
    Predefined predefined = Predefined::copy;
    std::vector<MenuItem> items;  // submenus
};

struct Menu final : Resource {
    ~Menu() override {
        if (gone) gone(this);
    }
    std::vector<MenuItem> items;
    uint64_t next_id = 1;  // for generated item ids
    // Told when the menu is freed, so whatever shows it lets go.
    std::function<void(const Menu*)> gone;
};

// Images a decoded item may name, by resource id.
using ImageLookup = std::function<Result<std::shared_ptr<const Image>>(uint64_t rid)>;

// One item from its JSON description:
//   {kind?: "normal" | "check" | "icon" | "submenu" | "separator" | "predefined",
//    id?, text?, enabled?, checked?, accelerator?, icon?: image rid,
//    items?: [item...] (submenu), item?: predefined name}
Result<MenuItem> item_from_json(const Json& json, const ImageLookup& images);
Result<std::vector<MenuItem>> items_from_json(const Json& json, const ImageLookup& images);
// The description of an item, as item_from_json reads it (icons as
// {width, height}).
Json item_json(const MenuItem& item);

std::string_view predefined_name(Predefined item);
std::string_view kind_name(ItemKind kind);

// The item `id` anywhere in `menu`, or null.
MenuItem* find_item(Menu& menu, std::string_view id);
// The list `parent` names (a submenu's id), or the top level.
Result<std::vector<MenuItem>*> item_list(Menu& menu, std::optional<std::string_view> parent);
// Inserts `items` at `position` of that list (at most its length), giving
// each item without an id a fresh one; refuses ids the menu has already.
Result<void> insert_items(Menu& menu, std::optional<std::string_view> parent, size_t position,
                          std::vector<MenuItem> items);
Result<void> remove_item(Menu& menu, std::string_view id);
Result<MenuItem> remove_item_at(Menu& menu, std::optional<std::string_view> parent, size_t position);

// A person chose `item` (not a predefined one): a check item takes
// `checked`. Answers the payload of its "vireo://menu" event: {id} or
// {id, checked}.
Json choose_item(MenuItem& item, bool checked);

// The usual default menu: File (Close Window, Quit), Edit (Undo, Redo, Cut,
// Copy, Paste, Select All), Window (Minimize, Maximize), Help (About).
std::vector<MenuItem> default_menu_items();

// The item's text with its mnemonic written GTK's way: "&File" -> "_File",
// "a_b" -> "a__b", "&&" -> "&".
std::string underscore_mnemonic(std::string_view text);

}  // namespace vireo
