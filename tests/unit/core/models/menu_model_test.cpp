// The menu model: item descriptions read and written back for every kind,
// the errors of bad descriptions, ids, insert positions and removal, the
// default menu and mnemonic texts.
#include <gtest/gtest.h>

#include "core/models/menu_model.hpp"

namespace vireo {
namespace {

// A lookup that knows one id: 7 gives a 1x1 image whose four bytes are its single RGBA pixel, and
// another id fails with its number in the text. The lambda holds the shared_ptr by value, so the
// image lives as long as the lookup does, after this function has returned.
ImageLookup images() {
    auto image = std::make_shared<Image>();
    image->width = 1;
    image->height = 1;
    image->rgba = {1, 2, 3, 4};
    return [image](uint64_t rid) -> Result<std::shared_ptr<const Image>> {
        if (rid == 7) return std::shared_ptr<const Image>(image);
        return fail("unknown resource id " + std::to_string(rid));
    };
}

// Reads a list for tests that need items rather than errors. A failed read is recorded with
// EXPECT, since ASSERT needs a function returning void, and gives an empty list so that the
// calling test can go on.
std::vector<MenuItem> items(const Json& json) {
    auto read = items_from_json(json, images());
    EXPECT_TRUE(read) << json << ": " << read.error();
    return read ? std::move(*read) : std::vector<MenuItem>{};
}

TEST(MenuModel, ReadsEveryKindAndWritesItBack) {
    struct Case {
        Json in;
        Json out;
    };
    // The output spells out what the input may leave out: kind becomes normal and enabled becomes
    // true, though a separator has neither text nor enabled. CmdOrCtrl comes back as Ctrl, an icon
    // comes back as its size instead of its id, and a predefined item fills in its own text and
    // accelerator. Giving quit the text Leave replaces only the text; Ctrl+Q stays.
    const Case cases[] = {
        {{{"id", "open"}, {"text", "&Open"}},
         {{"kind", "normal"}, {"id", "open"}, {"text", "&Open"}, {"enabled", true}}},
        {{{"id", "save"}, {"text", "Save"}, {"enabled", false}, {"accelerator", "CmdOrCtrl+S"}},
         {{"kind", "normal"}, {"id", "save"}, {"text", "Save"}, {"enabled", false}, {"accelerator", "Ctrl+S"}}},
        {{{"kind", "check"}, {"id", "wrap"}, {"text", "Wrap"}, {"checked", true}},
         {{"kind", "check"}, {"id", "wrap"}, {"text", "Wrap"}, {"enabled", true}, {"checked", true}}},
        {{{"kind", "icon"}, {"id", "pic"}, {"text", "Picture"}, {"icon", 7}},
         {{"kind", "icon"},
          {"id", "pic"},
          {"text", "Picture"},
          {"enabled", true},
          {"icon", {{"width", 1}, {"height", 1}}}}},
        {{{"kind", "separator"}, {"id", "s"}}, {{"kind", "separator"}, {"id", "s"}}},
        {{{"kind", "predefined"}, {"id", "c"}, {"item", "copy"}},
         {{"kind", "predefined"},
          {"id", "c"},
          {"text", "&Copy"},
          {"enabled", true},
          {"item", "copy"},
          {"accelerator", "Ctrl+C"}}},
        {{{"kind", "predefined"}, {"id", "q"}, {"item", "quit"}, {"text", "Leave"}},
         {{"kind", "predefined"},
          {"id", "q"},
          {"text", "Leave"},
          {"enabled", true},
          {"item", "quit"},
          {"accelerator", "Ctrl+Q"}}},
        {{{"kind", "submenu"}, {"id", "file"}, {"text", "&File"}, {"items", {{{"id", "new"}, {"text", "New"}}}}},
         {{"kind", "submenu"},
          {"id", "file"},
          {"text", "&File"},
          {"enabled", true},
          {"items", {{{"kind", "normal"}, {"id", "new"}, {"text", "New"}, {"enabled", true}}}}}},
    };
    for (const Case& c : cases) {
        auto item = item_from_json(c.in, images());
        // ASSERT, because the next check dereferences the result. A failure ends the whole test,
        // so later cases are not tried.
        ASSERT_TRUE(item) << c.in << ": " << item.error();
        EXPECT_EQ(item_json(*item), c.out) << c.in;
    }
}

TEST(MenuModel, RefusesBadDescriptions) {
    struct Case {
        Json in;
        std::string error;
    };
    // A key that belongs to another kind is refused, and a missing kind counts as normal:
    // `checked` on its own fails for that reason. Errors from the image lookup and the accelerator
    // parser come through without the "invalid menu item" prefix. A bad item inside a submenu
    // gives the same text as one at the top level.
    const Case cases[] = {
        {"copy", "invalid menu item: string \"copy\", expected a map"},
        {{{"kind", "radio"}},
         "invalid menu item: unknown kind `radio`; expected one of normal, check, icon, submenu, separator, predefined"},
        {{{"text", 3}}, "invalid menu item: `text`: integer `3`, expected a string"},
        {{{"enabled", "yes"}}, "invalid menu item: `enabled`: string \"yes\", expected a boolean"},
        {{{"checked", true}}, "invalid menu item: only check items have `checked`"},
        {{{"icon", 7}}, "invalid menu item: only icon items have `icon`"},
        {{{"kind", "icon"}, {"icon", 8}}, "unknown resource id 8"},
        {{{"kind", "icon"}, {"icon", "x"}}, "invalid menu item: `icon`: string \"x\", expected an image id"},
        {{{"items", Json::array()}}, "invalid menu item: only submenus have `items`"},
        {{{"kind", "submenu"}, {"items", 1}}, "invalid menu item: `items`: integer `1`, expected a sequence"},
        {{{"kind", "submenu"}, {"items", {{{"kind", "x"}}}}},
         "invalid menu item: unknown kind `x`; expected one of normal, check, icon, submenu, separator, predefined"},
        {{{"kind", "predefined"}, {"item", "print"}},
         "invalid menu item: unknown predefined item `print`; expected one of copy, cut, paste, select_all, undo, redo, "
         "minimize, maximize, close_window, quit, about"},
        {{{"accelerator", "Ctrl+"}}, "invalid accelerator `Ctrl+`: empty part"},
        {{{"kind", "separator"}, {"accelerator", "A"}}, "invalid menu item: a separator has no accelerator"},
    };
    for (const Case& c : cases) {
        auto item = item_from_json(c.in, images());
        ASSERT_FALSE(item) << c.in;
        // The whole message is compared, including the list of accepted names, so a new kind or
        // predefined item changes the expected texts too.
        EXPECT_EQ(item.error(), c.error) << c.in;
    }
}

// The ids of a list, nested lists in brackets.
std::string shape(const std::vector<MenuItem>& list) {
    std::string out;
    for (const MenuItem& item : list) {
        // The string is empty only before the first id, which keeps a leading space out.
        out.append(out.empty() ? "" : " ").append(item.id);
        // An empty submenu still gets its brackets, so `sub[]` can be told from a plain item
        // `sub`.
        if (item.kind == ItemKind::submenu) out.append("[").append(shape(item.items)).append("]");
    }
    return out;
}

TEST(MenuModel, InsertsAtPositionsWithUniqueIds) {
    struct Step {
        std::optional<std::string> parent;
        size_t position;
        Json items;
        std::string result;  // the menu's shape, or the error
    };
    // The steps run in order on one menu, and a refused step must leave it as it was: neither `y`
    // nor `n` shows up in the last shape. A position equal to the count appends, as 2 does in "a
    // b", while 3 in a list of two is an error. Ids are unique across all levels, so `x` inside
    // `sub` blocks `x` at the top, and also within one inserted batch. In the last step item-1 is
    // taken and item-2 comes in the same batch, so the unnamed item becomes item-3.
    const Step steps[] = {
        {std::nullopt, 0, {{{"id", "a"}}, {{"id", "b"}}}, "a b"},
        {std::nullopt, 2, {{{"id", "z"}}}, "a b z"},
        {std::nullopt, 1, {{{"kind", "submenu"}, {"id", "sub"}}}, "a sub[] b z"},
        {std::string("sub"), 0, {{{"id", "x"}}, Json::object()}, "a sub[x item-1] b z"},
        {std::string("sub"), 3, {{{"id", "y"}}}, "position 3 is past the end (2 items)"},
        {std::string("a"), 0, {{{"id", "y"}}}, "item `a` is not a submenu"},
        {std::string("nope"), 0, {{{"id", "y"}}}, "the menu has no item `nope`"},
        {std::nullopt, 0, {{{"id", "x"}}}, "the menu has an item `x` already"},
        {std::nullopt, 0, {{{"id", "n"}}, {{"id", "n"}}}, "the menu has an item `n` already"},
        // Generated ids skip the page's own.
        {std::nullopt, 0, {{{"id", "item-2"}}, Json::object()}, "item-2 item-3 a sub[x item-1] b z"},
    };
    Menu menu;
    for (const Step& step : steps) {
        auto inserted = insert_items(menu, step.parent, step.position, items(step.items));
        // One string serves both outcomes: the shape after a successful insert, or the error text
        // after a refused one.
        EXPECT_EQ(inserted ? shape(menu.items) : inserted.error(), step.result) << step.items;
    }
    // No parent is given: removal by id finds `x` inside `sub`.
    EXPECT_TRUE(remove_item(menu, "x"));
    EXPECT_EQ(shape(menu.items), "item-2 item-3 a sub[item-1] b z");
    EXPECT_EQ(remove_item(menu, "x").error(), "the menu has no item `x`");
    // Removal by position hands the removed item back to the caller.
    auto removed = remove_item_at(menu, std::string("sub"), 0);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->id, "item-1");
    // Six items stand at the top level, so the last valid position is 5. Unlike an insert, a
    // removal can't use the count itself as a position.
    EXPECT_EQ(remove_item_at(menu, std::nullopt, 6).error(), "no item at position 6 (6 items)");
    // Removing a submenu takes its entry out of the top level, and the lookup below no longer
    // finds it.
    EXPECT_TRUE(remove_item(menu, "sub"));
    EXPECT_EQ(shape(menu.items), "item-2 item-3 a b z");
    ASSERT_NE(find_item(menu, "b"), nullptr);
    EXPECT_EQ(find_item(menu, "sub"), nullptr);
}

TEST(MenuModel, DefaultMenuHoldsTheUsualItems) {
    Menu menu;
    // The default items go through the same insert as a page's items, so this also proves that
    // their ids don't clash.
    ASSERT_TRUE(insert_items(menu, std::nullopt, 0, default_menu_items()));
    std::vector<std::string> tops;
    std::vector<std::string> predefined;
    for (const MenuItem& top : menu.items) {
        tops.push_back(top.text);
        // Only the level right below each top menu is walked, and other kinds such as separators
        // are passed over. The names are gathered in menu order into one flat list.
        for (const MenuItem& item : top.items)
            if (item.kind == ItemKind::predefined) predefined.emplace_back(predefined_name(item.predefined));
    }
    EXPECT_EQ(tops, (std::vector<std::string>{"&File", "&Edit", "&Window", "&Help"}));
    EXPECT_EQ(predefined, (std::vector<std::string>{"close_window", "quit", "undo", "redo", "cut", "copy", "paste",
                                                    "select_all", "minimize", "maximize", "about"}));
}

TEST(MenuModel, MnemonicsAreWrittenWithUnderscores) {
    // A single & before a character becomes _, a doubled && becomes a plain &, and a literal _ is
    // doubled so that it isn't taken for a mnemonic. An & at the very end marks nothing and stays,
    // and angle brackets pass through unescaped.
    const std::pair<std::string, std::string> cases[] = {
        {"&File", "_File"},
        {"Save &As", "Save _As"},
        {"Fish && Chips", "Fish & Chips"},
        {"snake_case", "snake__case"},
        {"trailing&", "trailing&"},
        {"<b>bold</b>", "<b>bold</b>"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(underscore_mnemonic(in), out) << in;
}

}  // namespace
}  // namespace vireo
