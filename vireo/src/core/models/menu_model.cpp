// Menu items: reading and writing their descriptions, and the item tree
// operations the menu commands use.
#include "core/models/menu_model.hpp"

#include <array>
#include <set>

#include "vireo/args.hpp"

namespace vireo {
namespace {

// Turns JSON descriptions into trees of MenuItem and back, and edits a menu's tree by id and
// position. Reading goes through item_from_json and items_from_json, which call each other for
// submenus and stop at the first error. An item read without an id keeps an empty one until
// insert_items gives it a fresh id. Lookups return pointers into the nested vectors, which hold
// only until those vectors change. The two name tables are indexed by enum value, so their rows
// must stay in the order of the enums.
constexpr std::array<std::pair<ItemKind, std::string_view>, 6> kKinds = {{
    {ItemKind::normal, "normal"},
    {ItemKind::check, "check"},
    {ItemKind::icon, "icon"},
    {ItemKind::submenu, "submenu"},
    {ItemKind::separator, "separator"},
    {ItemKind::predefined, "predefined"},
}};

struct PredefinedInfo {
    Predefined item;
    std::string_view name;
    std::string_view text;
    std::string_view accelerator;  // empty: none
};

// The position of a row is its Predefined value: predefined_item and predefined_name index this
// table without searching, so a row out of place would give one action another's name, text and
// accelerator.
constexpr std::array<PredefinedInfo, 11> kPredefined = {{
    {Predefined::copy, "copy", "&Copy", "Ctrl+C"},
    {Predefined::cut, "cut", "Cu&t", "Ctrl+X"},
    {Predefined::paste, "paste", "&Paste", "Ctrl+V"},
    {Predefined::select_all, "select_all", "Select &All", "Ctrl+A"},
    {Predefined::undo, "undo", "&Undo", "Ctrl+Z"},
    {Predefined::redo, "redo", "&Redo", "Ctrl+Shift+Z"},
    {Predefined::minimize, "minimize", "Mi&nimize", ""},
    {Predefined::maximize, "maximize", "Ma&ximize", ""},
    {Predefined::close_window, "close_window", "&Close Window", "Ctrl+W"},
    {Predefined::quit, "quit", "&Quit", "Ctrl+Q"},
    {Predefined::about, "about", "&About", ""},
}};

// Puts one prefix on the complaints about a description, so callers pass only the reason.
Error invalid(std::string_view why) { return fail("invalid menu item: " + std::string(why)); }

std::string choices(auto const& table, auto name_of) {
    std::string out;
    for (const auto& entry : table) out += (out.empty() ? "" : ", ") + std::string(name_of(entry));
    return out;
}

// Member `key` of an item description when present and not null.
const Json* field(const Json& json, std::string_view key) {
    auto it = json.find(key);
    return it == json.end() || it->is_null() ? nullptr : &*it;
}

// A missing or null member gives an empty string, so callers cannot tell it from one written as
// "". A value of another type is an error.
Result<std::string> string_field(const Json& json, std::string_view key) {
    const Json* value = field(json, key);
    if (value == nullptr) return std::string();
    if (!value->is_string())
        return invalid("`" + std::string(key) + "`: " + args::describe(*value) + ", expected a string");
    return value->get<std::string>();
}

// Keeps three outcomes apart: true, false and not given. item_from_json needs the last one to
// refuse `checked` on other kinds even when it is false.
Result<std::optional<bool>> bool_field(const Json& json, std::string_view key) {
    const Json* value = field(json, key);
    if (value == nullptr) return std::optional<bool>();
    if (!value->is_boolean())
        return invalid("`" + std::string(key) + "`: " + args::describe(*value) + ", expected a boolean");
    return std::optional<bool>(value->get<bool>());
}

// Gathers the ids of the whole tree into one set, because an id must be unique across submenus and
// not just within its own list.
void collect_ids(const std::vector<MenuItem>& items, std::set<std::string, std::less<>>& ids) {
    for (const MenuItem& item : items) {
        ids.insert(item.id);
        collect_ids(item.items, ids);
    }
}

// Gives every item without an id a fresh one and refuses repeated ids.
Result<void> assign_ids(Menu& menu, std::vector<MenuItem>& items, std::set<std::string, std::less<>>& ids) {
    for (MenuItem& item : items) {
        if (item.id.empty()) {
            // Tries numbers until one is free: with next_id at 1 and "item-1" taken, the item
            // becomes "item-2" and the counter stands at 3. The counter is not wound back, so
            // removing an item does not free its number for reuse.
            do item.id = "item-" + std::to_string(menu.next_id++);
            while (ids.contains(item.id));
        } else if (ids.contains(item.id)) {
            return fail("the menu has an item `" + item.id + "` already");
        }
        // Recorded at once, so a repeat later in the same batch or inside a nested submenu is
        // refused too.
        ids.insert(item.id);
        if (auto nested = assign_ids(menu, item.items, ids); !nested) return nested;
    }
    return {};
}

// Searches depth first, an item before its children. On a match `list` receives the vector that
// directly holds the item, which remove_item needs for erasing; without a match it is left alone.
MenuItem* find_in(std::vector<MenuItem>& items, std::string_view id, std::vector<MenuItem>** list = nullptr) {
    for (MenuItem& item : items) {
        if (item.id == id) {
            if (list != nullptr) *list = &items;
            return &item;
        }
        if (MenuItem* found = find_in(item.items, id, list)) return found;
    }
    return nullptr;
}

MenuItem predefined_item(Predefined which, std::string text = {}) {
    MenuItem item;
    item.kind = ItemKind::predefined;
    item.predefined = which;
    const PredefinedInfo& info = kPredefined[static_cast<size_t>(which)];
    // An empty text means the table's own label, so a page can rename a predefined item but cannot
    // blank it.
    item.text = text.empty() ? std::string(info.text) : std::move(text);
    // The parse result is used unchecked, so each accelerator written in the table must be one
    // that parse_accelerator accepts.
    if (!info.accelerator.empty()) item.accelerator = *parse_accelerator(info.accelerator);
    return item;
}

}  // namespace

std::string_view kind_name(ItemKind kind) { return kKinds[static_cast<size_t>(kind)].second; }
std::string_view predefined_name(Predefined item) { return kPredefined[static_cast<size_t>(item)].name; }

// Reads the kind first, since it decides which other members are allowed. Members that do not fit
// the kind are refused for `checked`, `icon`, `items` and, on separators and submenus,
// `accelerator`; unknown members are ignored.
Result<MenuItem> item_from_json(const Json& json, const ImageLookup& images) {
    if (!json.is_object()) return invalid(args::describe(json) + ", expected a map");
    auto kind_text = string_field(json, "kind");
    if (!kind_text) return Error{kind_text.error()};
    MenuItem item;
    // Without a kind the item stays normal, the default of MenuItem.
    if (!kind_text->empty()) {
        const auto* kind = std::find_if(kKinds.begin(), kKinds.end(), [&](auto& k) { return k.second == *kind_text; });
        if (kind == kKinds.end())
            return invalid("unknown kind `" + *kind_text + "`; expected one of " +
                           choices(kKinds, [](auto& k) { return k.second; }));
        item.kind = kind->first;
    }
    auto id = string_field(json, "id");
    if (!id) return Error{id.error()};
    auto text = string_field(json, "text");
    if (!text) return Error{text.error()};
    if (item.kind == ItemKind::predefined) {
        auto name = string_field(json, "item");
        if (!name) return Error{name.error()};
        const auto* info = std::find_if(kPredefined.begin(), kPredefined.end(),
                                        [&](auto& p) { return p.name == *name; });
        if (info == kPredefined.end())
            return invalid("unknown predefined item `" + *name + "`; expected one of " +
                           choices(kPredefined, [](auto& p) { return p.name; }));
        // Replaces the whole item, so this has to come before id, enabled and the other members
        // are set; done later it would wipe them.
        item = predefined_item(info->item, std::move(*text));
    } else {
        item.text = std::move(*text);
    }
    item.id = std::move(*id);
    auto enabled = bool_field(json, "enabled");
    if (!enabled) return Error{enabled.error()};
    item.enabled = enabled->value_or(true);
    auto checked = bool_field(json, "checked");
    if (!checked) return Error{checked.error()};
    // Tests for presence and not for the value, so `checked`: false on a normal item is an error
    // as well.
    if (checked->has_value() && item.kind != ItemKind::check) return invalid("only check items have `checked`");
    item.checked = checked->value_or(false);
    auto accelerator = string_field(json, "accelerator");
    if (!accelerator) return Error{accelerator.error()};
    // On a predefined item a given accelerator replaces the table's, while a missing or empty one
    // leaves it: "copy" keeps Ctrl+C.
    if (!accelerator->empty()) {
        if (item.kind == ItemKind::separator || item.kind == ItemKind::submenu)
            return invalid("a " + std::string(kind_name(item.kind)) + " has no accelerator");
        auto parsed = parse_accelerator(*accelerator);
        if (!parsed) return Error{parsed.error()};
        item.accelerator = *parsed;
    }
    if (const Json* icon = field(json, "icon")) {
        if (item.kind != ItemKind::icon) return invalid("only icon items have `icon`");
        // A page's JSON numbers may arrive signed.
        if (!icon->is_number_integer() || icon->get<int64_t>() < 0)
            return invalid("`icon`: " + args::describe(*icon) + ", expected an image id");
        // The id is resolved now and the item keeps a shared pointer to the image, so later code
        // needs no lookup.
        auto image = images(icon->get<uint64_t>());
        if (!image) return Error{image.error()};
        item.icon = std::move(*image);
    }
    if (const Json* items = field(json, "items")) {
        if (item.kind != ItemKind::submenu) return invalid("only submenus have `items`");
        auto children = items_from_json(*items, images);
        if (!children) return Error{children.error()};
        item.items = std::move(*children);
    }
    return item;
}

// Keeps the order of the array. One bad entry fails the whole list, so no partly read list is
// returned.
Result<std::vector<MenuItem>> items_from_json(const Json& json, const ImageLookup& images) {
    if (!json.is_array()) return invalid("`items`: " + args::describe(json) + ", expected a sequence");
    std::vector<MenuItem> items;
    for (const Json& entry : json) {
        auto item = item_from_json(entry, images);
        if (!item) return Error{item.error()};
        items.push_back(std::move(*item));
    }
    return items;
}

Json item_json(const MenuItem& item) {
    Json out{{"kind", kind_name(item.kind)}, {"id", item.id}};
    // A separator is described by kind and id alone.
    if (item.kind == ItemKind::separator) return out;
    out["text"] = item.text;
    out["enabled"] = item.enabled;
    if (item.kind == ItemKind::check) out["checked"] = item.checked;
    if (item.kind == ItemKind::predefined) out["item"] = predefined_name(item.predefined);
    // Written in canonical form, which may differ from the text the page sent: "cmdorctrl+k" comes
    // back as "Ctrl+K".
    if (item.accelerator) out["accelerator"] = accelerator_text(*item.accelerator);
    if (item.kind == ItemKind::icon)
        out["icon"] = item.icon ? Json{{"width", item.icon->width}, {"height", item.icon->height}} : Json(nullptr);
    if (item.kind == ItemKind::submenu) {
        out["items"] = Json::array();
        for (const MenuItem& child : item.items) out["items"].push_back(item_json(child));
    }
    return out;
}

MenuItem* find_item(Menu& menu, std::string_view id) { return find_in(menu.items, id); }

// No parent means the top level, while an id must name a submenu. The pointer leads into the menu
// itself, so changes through it change the menu.
Result<std::vector<MenuItem>*> item_list(Menu& menu, std::optional<std::string_view> parent) {
    if (!parent) return &menu.items;
    MenuItem* item = find_item(menu, *parent);
    if (item == nullptr) return fail("the menu has no item `" + std::string(*parent) + "`");
    if (item->kind != ItemKind::submenu) return fail("item `" + std::string(*parent) + "` is not a submenu");
    return &item->items;
}

Result<void> insert_items(Menu& menu, std::optional<std::string_view> parent, size_t position,
                          std::vector<MenuItem> items) {
    auto list = item_list(menu, parent);
    if (!list) return Error{list.error()};
    // A position equal to the length is allowed and appends.
    if (position > (*list)->size())
        return fail("position " + std::to_string(position) + " is past the end (" + std::to_string((*list)->size()) +
                    " items)");
    std::set<std::string, std::less<>> ids;
    // Ids are gathered from the whole menu, even when the target is a single submenu.
    collect_ids(menu.items, ids);
    // Runs on the new items while they are still outside the menu, so a refused id leaves the
    // menu's items as they were, though next_id may have moved on.
    if (auto assigned = assign_ids(menu, items, ids); !assigned) return assigned;
    (*list)->insert((*list)->begin() + static_cast<std::ptrdiff_t>(position), std::make_move_iterator(items.begin()),
                    std::make_move_iterator(items.end()));
    return {};
}

Result<void> remove_item(Menu& menu, std::string_view id) {
    std::vector<MenuItem>* list = nullptr;
    MenuItem* item = find_in(menu.items, id, &list);
    if (item == nullptr) return fail("the menu has no item `" + std::string(id) + "`");
    // The item lies in this vector's contiguous storage, so the pointer difference is its index.
    // Removing a submenu takes its children with it.
    list->erase(list->begin() + (item - list->data()));
    return {};
}

Result<MenuItem> remove_item_at(Menu& menu, std::optional<std::string_view> parent, size_t position) {
    auto list = item_list(menu, parent);
    if (!list) return Error{list.error()};
    // Stricter than insert_items: in a list of three, position 3 is a place to insert but holds no
    // item to remove.
    if (position >= (*list)->size())
        return fail("no item at position " + std::to_string(position) + " (" + std::to_string((*list)->size()) +
                    " items)");
    // Moved out before the erase, which would destroy it; the caller gets the item with its id and
    // children.
    MenuItem item = std::move((**list)[position]);
    (*list)->erase((*list)->begin() + static_cast<std::ptrdiff_t>(position));
    return item;
}

// For kinds other than check, `checked` is ignored and left out of the payload.
Json choose_item(MenuItem& item, bool checked) {
    Json payload{{"id", item.id}};
    if (item.kind == ItemKind::check) {
        item.checked = checked;
        payload["checked"] = checked;
    }
    return payload;
}

// The items carry empty ids, and the one separator is copied to each place it is used. Passing
// them through insert_items is what gives them distinct ids.
std::vector<MenuItem> default_menu_items() {
    const auto submenu = [](std::string text, std::vector<MenuItem> items) {
        MenuItem item;
        item.kind = ItemKind::submenu;
        item.text = std::move(text);
        item.items = std::move(items);
        return item;
    };
    MenuItem separator;
    separator.kind = ItemKind::separator;
    using P = Predefined;
    return {
        submenu("&File", {predefined_item(P::close_window), separator, predefined_item(P::quit)}),
        submenu("&Edit",
                {predefined_item(P::undo), predefined_item(P::redo), separator, predefined_item(P::cut),
                 predefined_item(P::copy), predefined_item(P::paste), separator, predefined_item(P::select_all)}),
        submenu("&Window", {predefined_item(P::minimize), predefined_item(P::maximize)}),
        submenu("&Help", {predefined_item(P::about)}),
    };
}

// Rewrites one character at a time: "Cut && &Paste_it" becomes "Cut & _Paste__it". An "&" at the
// very end has no letter to mark and is kept as it is.
std::string underscore_mnemonic(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_') out += "__";
        else if (c == '&' && i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
        else if (c == '&' && i + 1 < text.size()) out += '_';
        else out += c;
    }
    return out;
}

}  // namespace vireo
