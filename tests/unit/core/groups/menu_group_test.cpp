// The `menu` and `tray` groups over a recording MenuSystem: menus and tray
// icons as resources of the calling window, their commands' answers and
// argument errors, what they ask the backend to show, and that closing a
// resource lets go of what shows it.
#include <gtest/gtest.h>

#include "core/groups/image_group.hpp"
#include "core/groups/menu_group.hpp"
#include "core/groups/tray_group.hpp"
#include "support/reply_sink.hpp"

namespace vireo {
namespace {

using testing::RecordingSink;

// Sends page commands to the menu, tray, image and resource groups and compares both the answers
// and a text log of what the groups asked of their backend. A test goes through call() or ok();
// the group works on the shared resource table and reaches FakeMenus through the slot, and
// FakeMenus writes one line per request. The FakePresence objects it hands out write to that same
// log by reference, so they must not outlive it. take_log() empties the log between steps, which
// lets a test expect exactly the lines of the step before.
struct FakePresence final : TrayPresence {
    FakePresence(std::vector<std::string>& log_, std::string id_) : log(log_), id(std::move(id_)) {}
    ~FakePresence() override { log.push_back("tray gone " + id); }
    void update() override { log.push_back("tray update " + id); }
    std::vector<std::string>& log;
    std::string id;
};

// Records what the groups ask of it, by menu: "bar main 1", "popup main 1 at 5,6".
class FakeMenus final : public MenuSystem {
public:
    // Turns a menu's address into its 1-based place in `known`, so a log line reads the same in
    // every run. A menu the fake was never told about gives "?".
    std::string name(const Menu* menu) const {
        for (size_t i = 0; i < known.size(); ++i)
            if (known[i] == menu) return std::to_string(i + 1);
        return "?";
    }
    // Numbers a menu at its first mention and returns the same number from then on: the first menu
    // shown or changed is 1, the next new one 2, whatever order they were created in. Entries are
    // not taken out, so a closed menu's number is not handed to a later one.
    std::string remember(const Menu* menu) {
        if (name(menu) == "?") known.push_back(menu);
        return name(menu);
    }
    // Knows one window, `main`. The label is checked before anything is logged or numbered, so a
    // refused call leaves no trace in the log.
    Result<void> set_window_menu(std::string_view label, const std::shared_ptr<Menu>& menu) override {
        if (label != "main") return fail("no window labelled `" + std::string(label) + "`");
        log.push_back("bar " + std::string(label) + " " + remember(menu.get()));
        return {};
    }
    Result<void> set_app_menu(const std::shared_ptr<Menu>& menu) override {
        log.push_back("app " + remember(menu.get()));
        return {};
    }
    Result<void> popup(std::string_view label, const std::shared_ptr<Menu>& menu,
                       std::optional<std::pair<double, double>> at) override {
        // The casts drop the fraction, so a position of 5 and 6.5 is logged as " at 5,6"; without
        // a position the line ends after the menu's number.
        std::string where = at ? " at " + std::to_string(int(at->first)) + "," + std::to_string(int(at->second)) : "";
        log.push_back("popup " + std::string(label) + " " + remember(menu.get()) + where);
        return {};
    }
    void menu_changed(const Menu& menu) override { log.push_back("changed " + remember(&menu)); }
    // Uses name() and not remember(): the pointer is only compared, never followed, and a menu
    // that is on its way out gets no new number.
    void menu_gone(const Menu* menu) override { log.push_back("gone " + name(menu)); }
    // Fails before logging when `watcher` is false, which stands for a desktop without a place for
    // tray icons. Otherwise the caller owns the returned presence, and destroying it is what
    // writes "tray gone" with the id copied here.
    Result<std::unique_ptr<TrayPresence>> show_tray(TrayIcon& icon) override {
        if (!watcher) return fail("the desktop has no notification area");
        log.push_back("tray " + icon.id + " title=" + icon.title + " tooltip=" + icon.tooltip +
                      " menu=" + (icon.menu ? remember(icon.menu.get()) : "none"));
        return std::unique_ptr<TrayPresence>(std::make_unique<FakePresence>(log, icon.id));
    }

    std::vector<std::string> log;
    // Plain addresses that own nothing, so the fake cannot keep a closed menu alive and hide a
    // missing "gone" line.
    std::vector<const Menu*> known;
    bool watcher = true;
};

// Holds one resource table and one menu slot that the groups share, so a menu made through one
// group can be passed by id to another, and `closer_` can close what any of them made.
class MenuGroupTest : public ::testing::Test {
protected:
    MenuGroupTest()
        : context_(Config{}, PackageInfo{}, PermissionTable{}, AssetTable{}, std::nullopt),
          menus_(resources_, slot_),
          trays_(resources_, slot_),
          images_(resources_),
          closer_(resources_) {
        slot_.system = &fake_;
    }
    // What the table holds goes while the fake it reports to is alive.
    ~MenuGroupTest() override { resources_.clear(); }

    // Runs one command as if a page in `window` had sent it and returns its first answer. The
    // answer is read as soon as handle() returns, so a command that replied later would show up as
    // "no answer".
    testing::Recorded call(Plugin& group, std::string_view command, Payload args, std::string window = "main") {
        auto sink = std::make_shared<RecordingSink>();
        Invoke invoke{std::string(command), std::move(args), window, window, {}, {}, Reply(sink)};
        EXPECT_TRUE(group.handle(command, invoke, CommandEnv{context_})) << command;
        return sink->answers.empty() ? testing::Recorded{false, "no answer"} : sink->answers.at(0);
    }
    // For commands that must succeed. A failure is recorded but does not stop the test: the error
    // text is returned in place of the value, and the steps after it run with that.
    Json ok(Plugin& group, std::string_view command, Json args) {
        auto answer = call(group, command, args);
        EXPECT_TRUE(answer.ok) << command << " " << args << ": " << answer.value;
        return answer.value;
    }
    // Swaps the contents out and leaves the vector itself in place, which keeps the references
    // held by living FakePresence objects valid.
    std::vector<std::string> take_log() { return std::exchange(fake_.log, {}); }

    Context context_;
    // The table and the slot are declared before the groups because the groups' constructors take
    // them, and members are built in declaration order.
    ResourceTable resources_;
    MenuSystemSlot slot_;
    FakeMenus fake_;
    MenuGroup menus_;
    TrayGroup trays_;
    ImageGroup images_;
    ResourcesGroup closer_;
};

TEST_F(MenuGroupTest, CommandsReadAndChangeTheCallersMenu) {
    const Json rid = ok(menus_, "new", {{"items", {{{"id", "a"}, {"text", "&A"}}, {{"kind", "check"}, {"id", "c"}}}}});
    // One pixel of four bytes, matching the 1 x 1 size; it serves as a usable icon and later as a
    // resource of the wrong kind.
    const Json image = ok(images_, "new", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}});
    struct Case {
        std::string command;
        Json args;  // rid added
        bool ok;
        Json answer;
        bool changes;  // the backend is told
    };
    // The rows run in order on one menu, so each depends on those above it. The top level grows
    // from a, c to a, c, s, then sep, a, c, s, then sep, b, a, c, s, which is why position 9 is
    // refused with "5 items". Submenu `s` gets s1 and i, and `get` finds s1 without naming the
    // parent. Later rows remove b and s1 and clear the icon of i, and the last `items` and `get`
    // rows read back what the earlier ones left. Adding or moving a row can change the answers
    // below it.
    const Case cases[] = {
        {"items",
         Json::object(),
         true,
         {{{"kind", "normal"}, {"id", "a"}, {"text", "&A"}, {"enabled", true}},
          {{"kind", "check"}, {"id", "c"}, {"text", ""}, {"enabled", true}, {"checked", false}}},
         false},
        {"append", {{"items", {{"kind", "submenu"}, {"id", "s"}, {"text", "Sub"}}}}, true, nullptr, true},
        {"append",
         {{"parent", "s"}, {"items", {{{"id", "s1"}}, {{"kind", "icon"}, {"id", "i"}, {"icon", image}}}}},
         true,
         nullptr,
         true},
        {"prepend", {{"items", {{"kind", "separator"}, {"id", "sep"}}}}, true, nullptr, true},
        {"insert", {{"position", 1}, {"items", {{"id", "b"}}}}, true, nullptr, true},
        {"insert", {{"position", 9}, {"items", {{"id", "q"}}}}, false, "position 9 is past the end (5 items)", false},
        {"insert",
         {{"items", {{"id", "q"}}}},
         false,
         "invalid args `position` for command `insert`: command insert missing required key position",
         false},
        {"append", Json::object(), false,
         "invalid args `items` for command `append`: command append missing required key items", false},
        {"append", {{"items", {{"id", "a"}}}}, false, "the menu has an item `a` already", false},
        {"get", {{"id", "s1"}}, true, {{"kind", "normal"}, {"id", "s1"}, {"text", ""}, {"enabled", true}}, false},
        {"get", {{"id", "zz"}}, false, "the menu has no item `zz`", false},
        {"set_text", {{"id", "a"}, {"text", "<b>Bold</b>"}}, true, nullptr, true},
        {"text", {{"id", "a"}}, true, "<b>Bold</b>", false},
        {"set_enabled", {{"id", "a"}, {"enabled", false}}, true, nullptr, true},
        {"is_enabled", {{"id", "a"}}, true, false, false},
        {"set_enabled",
         {{"id", "a"}, {"enabled", 1}},
         false,
         "invalid args `enabled` for command `set_enabled`: invalid type: integer `1`, expected a boolean",
         false},
        {"set_checked", {{"id", "c"}, {"checked", true}}, true, nullptr, true},
        {"is_checked", {{"id", "c"}}, true, true, false},
        {"is_checked", {{"id", "a"}}, false, "item `a` is not a check item", false},
        {"set_accelerator", {{"id", "a"}, {"accelerator", "CmdOrCtrl+Shift+K"}}, true, nullptr, true},
        {"set_accelerator",
         {{"id", "a"}, {"accelerator", "Ctrl+Nope"}},
         false,
         "invalid accelerator `Ctrl+Nope`: unknown key `Nope`",
         false},
        {"set_accelerator", {{"id", "s"}, {"accelerator", "A"}}, false, "a submenu has no accelerator", false},
        {"set_icon", {{"id", "i"}, {"icon", nullptr}}, true, nullptr, true},
        {"set_icon", {{"id", "a"}, {"icon", image}}, false, "item `a` is not an icon item", false},
        {"set_icon", {{"id", "i"}, {"icon", 999}}, false, "unknown resource id 999", false},
        {"remove", {{"id", "b"}}, true, nullptr, true},
        {"remove_at",
         {{"parent", "s"}, {"position", 0}},
         true,
         {{"kind", "normal"}, {"id", "s1"}, {"text", ""}, {"enabled", true}},
         true},
        {"items",
         {{"parent", "s"}},
         true,
         {{{"kind", "icon"}, {"id", "i"}, {"text", ""}, {"enabled", true}, {"icon", nullptr}}},
         false},
        {"get",
         {{"id", "a"}},
         true,
         {{"kind", "normal"},
          {"id", "a"},
          {"text", "<b>Bold</b>"},
          {"enabled", false},
          {"accelerator", "Ctrl+Shift+K"}},
         false},
        {"set_as_help_menu_for_nsapp", Json::object(), false, "`set_as_help_menu_for_nsapp` exists only on macOS",
         false},
        {"set_as_windows_menu_for_nsapp", Json::object(), false, "`set_as_windows_menu_for_nsapp` exists only on macOS",
         false},
    };
    // Starts the rows from an empty log, so that nothing from the setup counts against the first
    // one.
    take_log();
    for (const Case& c : cases) {
        Json args = c.args;
        args["rid"] = rid;
        auto answer = call(menus_, c.command, args);
        EXPECT_EQ(answer.ok, c.ok) << c.command << " " << args << ": " << answer.value;
        EXPECT_EQ(answer.value, c.answer) << c.command << " " << args;
        // The log is compared for failing rows too: a refused change must not reach the backend.
        // The number is 1 because this is the only menu the fake hears of.
        EXPECT_EQ(take_log(), c.changes ? std::vector<std::string>{"changed 1"} : std::vector<std::string>{})
            << c.command << " " << args;
    }
    // Another window has no such menu; an image is not a menu.
    EXPECT_EQ(call(menus_, "items", Json{{"rid", rid}}, "other").value, "unknown resource id " + rid.dump());
    EXPECT_EQ(call(menus_, "items", Json{{"rid", image}}).value, "resource " + image.dump() + " is not a menu");
}

TEST_F(MenuGroupTest, ShowsMenusThroughTheBackendAndLetsGoWhenClosed) {
    const Json rid = ok(menus_, "create_default", Json::object());
    EXPECT_EQ(ok(menus_, "items", {{"rid", rid}}).size(), 4u);
    const Json other = ok(menus_, "new", Json::object());
    EXPECT_EQ(ok(menus_, "items", {{"rid", other}}), Json::array());
    EXPECT_EQ(ok(menus_, "set_as_window_menu", {{"rid", rid}}), nullptr);
    EXPECT_EQ(ok(menus_, "set_as_app_menu", {{"rid", other}}), nullptr);
    EXPECT_EQ(ok(menus_, "popup", {{"rid", rid}}), nullptr);
    EXPECT_EQ(ok(menus_, "popup", {{"rid", rid}, {"x", 5}, {"y", 6.5}}), nullptr);
    // Both this call and the one with label `nope` fail without logging, so the list below holds
    // four lines for six calls.
    EXPECT_EQ(call(menus_, "popup", Json{{"rid", rid}, {"x", 5}}).value, "a popup position needs both `x` and `y`");
    EXPECT_EQ(call(menus_, "set_as_window_menu", Json{{"rid", rid}, {"label", "nope"}}).value,
              "no window labelled `nope`");
    // The default menu is 1 because it was shown first. Both popups name `main` although no label
    // was sent: the calling window is used.
    EXPECT_EQ(take_log(), (std::vector<std::string>{"bar main 1", "app 2", "popup main 1", "popup main 1 at 5,6"}));
    EXPECT_EQ(ok(closer_, "close", {{"rid", rid}}), nullptr);
    EXPECT_EQ(take_log(), std::vector<std::string>{"gone 1"});

    // The groups look into the slot at each call, so emptying it after they were built is enough
    // to make them answer that the platform has no support.
    slot_.system = nullptr;
    EXPECT_EQ(call(menus_, "popup", Json{{"rid", other}}).value, "menus are not available on this platform yet");
    EXPECT_EQ(call(trays_, "new", Json::object()).value, "tray icons are not available on this platform yet");
    // The second menu is still in the table, so the fake goes back into the slot before the
    // fixture clears it.
    slot_.system = &fake_;
}

TEST_F(MenuGroupTest, TrayIconsHaveIdsFieldsAndGoWithTheirResource) {
    const Json menu = ok(menus_, "new", {{"items", {{{"id", "show"}, {"text", "Show"}}}}});
    take_log();
    const Json made = ok(trays_, "new", {{"id", "main-icon"}, {"title", "T"}, {"tooltip", "Tip"}, {"menu", menu}});
    EXPECT_EQ(made["id"], "main-icon");
    const Json rid = made["rid"];
    EXPECT_EQ(take_log(), std::vector<std::string>{"tray main-icon title=T tooltip=Tip menu=1"});
    EXPECT_EQ(call(trays_, "new", Json{{"id", "main-icon"}}).value, "a tray icon `main-icon` exists already");
    EXPECT_EQ(ok(trays_, "get_by_id", {{"id", "main-icon"}}), rid);
    EXPECT_EQ(ok(trays_, "get_by_id", {{"id", "nope"}}), nullptr);
    // Another window does not see it, nor remove it.
    EXPECT_EQ(call(trays_, "get_by_id", Json{{"id", "main-icon"}}, "other").value, nullptr);
    EXPECT_EQ(call(trays_, "remove_by_id", Json{{"id", "main-icon"}}, "other").value, "no tray icon `main-icon`");
    // Without an id the group makes one up. This icon stays open through the steps below and turns
    // up again when the window closes.
    EXPECT_EQ(ok(trays_, "new", Json::object())["id"], "tray-1");
    take_log();

    struct Case {
        std::string command;
        Json args;
        std::string error;  // empty: resolves with null and updates the icon
    };
    // All rows act on the `main-icon` resource. The accepted ones leave their values for the field
    // checks after the loop; the refused ones must neither change a field nor update the icon, so
    // the title is still "New" at the end.
    const Case cases[] = {
        {"set_title", {{"title", "New"}}, ""},
        {"set_tooltip", {{"tooltip", nullptr}}, ""},
        {"set_visible", {{"visible", false}}, ""},
        {"set_show_menu_on_left_click", {{"show_menu_on_left_click", false}}, ""},
        {"set_temp_dir_path", {{"path", "/tmp/icons"}}, ""},
        {"set_icon_as_template", {{"as_template", true}}, ""},
        {"set_icon", {{"icon", nullptr}}, ""},
        {"set_menu", {{"menu", nullptr}}, ""},
        {"set_icon", {{"icon", menu}}, "resource " + menu.dump() + " is not an image"},
        {"set_menu", {{"menu", 999}}, "unknown resource id 999"},
        {"set_visible",
         {{"visible", "no"}},
         "invalid args `visible` for command `set_visible`: invalid type: string \"no\", expected a boolean"},
        {"set_title", Json::object(),
         "invalid args `title` for command `set_title`: command set_title missing required key title"},
    };
    for (const Case& c : cases) {
        Json args = c.args;
        args["rid"] = rid;
        auto answer = call(trays_, c.command, args);
        EXPECT_EQ(answer.value, c.error.empty() ? Json(nullptr) : Json(c.error)) << c.command;
        EXPECT_EQ(take_log(),
                  c.error.empty() ? std::vector<std::string>{"tray update main-icon"} : std::vector<std::string>{})
            << c.command;
    }
    // Looks at the icon itself, because the setters answer only null. The result of get() is used
    // unchecked, so the resource has to be there.
    auto icon = std::dynamic_pointer_cast<TrayIcon>(*resources_.get("main", rid.get<uint64_t>()));
    EXPECT_EQ(icon->title, "New");
    // A null tooltip is stored as an empty string.
    EXPECT_EQ(icon->tooltip, "");
    EXPECT_FALSE(icon->visible);
    EXPECT_FALSE(icon->menu_on_left_click);
    EXPECT_EQ(icon->temp_dir, "/tmp/icons");
    EXPECT_TRUE(icon->icon_as_template);
    EXPECT_EQ(icon->menu, nullptr);
    // This pointer shares ownership of the icon. It is dropped so that the test does not keep the
    // icon alive when the removal below expects it to be gone.
    icon.reset();

    EXPECT_EQ(ok(trays_, "remove_by_id", {{"id", "main-icon"}}), nullptr);
    // No "gone 1" here: the menu is a resource of its own and outlives the icon that once showed
    // it.
    EXPECT_EQ(take_log(), std::vector<std::string>{"tray gone main-icon"});
    EXPECT_EQ(ok(trays_, "get_by_id", {{"id", "main-icon"}}), nullptr);
    EXPECT_EQ(call(trays_, "remove_by_id", Json{{"id", "main-icon"}}).value, "no tray icon `main-icon`");
    // Closed as a resource, or with its window: gone too, and its id is free.
    const Json again = ok(trays_, "new", {{"id", "main-icon"}});
    EXPECT_EQ(ok(closer_, "close", {{"rid", again["rid"]}}), nullptr);
    EXPECT_EQ(ok(trays_, "get_by_id", {{"id", "main-icon"}}), nullptr);
    ok(trays_, "new", {{"id", "main-icon"}});
    take_log();
    resources_.close_window("main");
    auto log = take_log();
    // The order in which a window's resources are closed is not part of what is tested, so the
    // lines are sorted before they are compared.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"gone 1", "tray gone main-icon", "tray gone tray-1"}));

    fake_.watcher = false;
    EXPECT_EQ(call(trays_, "new", Json{{"id", "x"}}).value, "the desktop has no notification area");
    // An icon the backend refused leaves nothing behind under its id.
    EXPECT_EQ(ok(trays_, "get_by_id", {{"id", "x"}}), nullptr);
}

}  // namespace
}  // namespace vireo
