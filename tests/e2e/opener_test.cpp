// The link-opening extension in the real engine: link clicks handed to the
// system's default handler (a recording stand-in), the permission gate in a
// remote page, and showing files through a stand-in file manager on a
// private session bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "host.hpp"
#include "http_server.hpp"
#include "input.hpp"
#include "recorder.hpp"
#include "session_bus.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Compared as exact text, both when waiting for the page to load and in the check that it stayed,
// so it must match what the page reports as location.href.
const std::string kLocalPage = "vireo://localhost/index.html";

// Registered after the link-interception script's listener, so it sees that
// listener's decision: records whether each click arrived cancelled, then
// cancels it so no test click navigates. Also keeps unhandled rejections and
// a marker that a reload or navigation would lose.
const std::string kObservePage = R"(
    window.__clicks = [];
    window.addEventListener('click', e => { window.__clicks.push(e.defaultPrevented); e.preventDefault(); });
    window.__rejections = [];
    window.addEventListener('unhandledrejection', e => window.__rejections.push(String(e.reason)));
    window.__marker = 'stayed';
    return true;)";

// Both halves are needed: the address catches a navigation elsewhere, and the marker catches a
// reload of the same address, because window properties are lost with the document. Dumping the
// address as JSON gives a quoted JavaScript string.
const std::string kStayed = "location.href === " + json(kLocalPage).dump() + " && window.__marker === 'stayed'";

// Runs one invoke and reports {ok, value} whichever way the promise settles.
std::string call(const std::string& cmd, const std::string& args_js) {
    // The command name is quoted through JSON, but args_js is spliced in as JavaScript source, so
    // it must be a complete expression such as "{url: 'x'}". Passing both handlers to one then()
    // turns a rejection into an ordinary value that tests can compare.
    return "return window.__VIREO_INTERNALS__.invoke(" + json(cmd).dump() + ", " + args_js +
           ").then(v => ({ok: true, value: v}), e => ({ok: false, value: e}));";
}

// The two helpers build the same shapes that call() produces. A command that answers nothing is
// expected as resolved(nullptr), which is {"ok": true, "value": null}.
json resolved(json value) { return {{"ok", true}, {"value", std::move(value)}}; }
json rejected(std::string text) { return {{"ok", false}, {"value", std::move(text)}}; }

// The packaged page in window `main`, with the recorder as default handler.
class OpenerLocal : public ::testing::Test {
protected:
    // Starts the shell and leaves the page ready for clicks. Its ASSERTs return from this function
    // alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void start(std::map<std::string, std::string> extra_env = {}) {
        auto env = recorder_.env();
        // merge() keeps entries already present, so if both maps hold the same key the recorder's
        // value wins and extra_env can only add variables.
        env.merge(extra_env);
        host_ = std::make_unique<Host>(json::array({{{"label", "main"},
                                                     {"url", "index.html"},
                                                     {"title", "vireo-e2e-opener"},
                                                     {"width", 900},
                                                     {"height", 700}}}),
                                       home_.str(), env);
        // The observers must go into the loaded document. Installed earlier, they would be lost
        // when the page replaced the one before it.
        ASSERT_TRUE(host_->wait_loaded(kLocalPage))
            << "the page did not load; stderr: " << host_->process().stderr_text();
        ASSERT_EQ(host_->eval(kObservePage), true);
        // The window is looked up by title, so this text must equal the title given to the host
        // above. The id is needed for real pointer input.
        auto window = find_window("vireo-e2e-opener");
        ASSERT_TRUE(window) << "no window titled vireo-e2e-opener";
        xid_ = *window;
    }

    // Puts `markup` into the page, above everything else.
    void inject(const std::string& markup) {
        // The markup travels as a JSON string, so quotes inside it need no escaping by the caller.
        // The fixed position and z-index keep the box visible and uncovered, so that a real click
        // at the element's place hits it.
        ASSERT_EQ(host_->eval("const box = document.createElement('div');"
                              "box.style.cssText = 'position: fixed; left: 40px; top: 40px; z-index: 10;"
                              " background: #ddd; padding: 10px';"
                              "box.innerHTML = " +
                              json(markup).dump() +
                              ";"
                              "document.body.append(box); return true;"),
                  true);
    }

    // Waits until the page has seen `count` clicks; returns their cancelled flags.
    json clicks(size_t count) {
        // Waiting for "at least" count lets extra clicks show up in the returned array, where
        // comparing it with an exact list fails. The flags are read even after a timeout so that
        // the message can show them. EXPECT is used because ASSERT cannot be used in a function
        // that returns a value.
        bool seen = host_->wait_for("window.__clicks.length >= " + std::to_string(count), 10s);
        json flags = host_->eval("return window.__clicks;");
        EXPECT_TRUE(seen) << "expected " << count << " click(s) to reach the window, saw " << flags.dump();
        return flags;
    }

    // Members are destroyed in reverse order, so host_ goes before the home folder and the
    // recorder whose environment it was given.
    HandlerRecorder recorder_;
    TempDir home_;
    std::unique_ptr<Host> host_;
    std::string xid_;
};

TEST_F(OpenerLocal, PrimaryClickOnNewTabLinkOpensTheDefaultBrowserAndThePageStays) {
    ASSERT_NO_FATAL_FAILURE(start());
    // The escaped space, the query and the fragment are there to show that the address reaches the
    // handler unchanged, neither decoded nor cut short.
    const std::string url = "https://example.com/docs/page?q=a%20b&x=1#part";
    ASSERT_NO_FATAL_FAILURE(inject("<a id='link' href='" + url + "' target='_blank'>open <b>this</b> link</a>"));

    // The click lands on the <b> inside the link, so the event's target is not the anchor itself
    // and the link has to be found among its ancestors.
    ASSERT_TRUE(click_element(*host_, xid_, "document.querySelector('#link b')")) << "xdotool could not click";
    ASSERT_TRUE(recorder_.wait_opened(1))
        << "the default handler was not started within 10 s; stderr: " << host_->process().stderr_text();
    EXPECT_EQ(clicks(1), json::array({true})) << "the click should arrive at the window already cancelled";
    // The outer list holds program starts and the inner one their arguments: exactly one start,
    // with the address as its single argument.
    EXPECT_EQ(recorder_.starts(), (std::vector<std::vector<std::string>>{{url}}));
    EXPECT_TRUE(host_->wait_for(kStayed, 2s)) << "the page moved: " << host_->eval("return location.href;");
    EXPECT_EQ(visible_windows(host_->process().pid()), 1u) << "a click opened a window";
}

// Seen from a window listener, a click inside a shadow tree has the shadow host as its target. The
// anchor can be found only through the event's composed path, which includes inner nodes because
// the root is open.
TEST_F(OpenerLocal, LinkInsideAnOpenShadowRootIsHandedOver) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(inject("<div id='shadow-host'></div>"));
    ASSERT_EQ(host_->eval("const root = document.getElementById('shadow-host').attachShadow({mode: 'open'});"
                          "root.innerHTML = \"<a href='https://example.com/shadow' target='_blank'>"
                          "<span id='inner'>inside the shadow root</span></a>\"; return true;"),
              true);

    ASSERT_TRUE(
        click_element(*host_, xid_, "document.getElementById('shadow-host').shadowRoot.getElementById('inner')"));
    ASSERT_TRUE(recorder_.wait_opened(1)) << "the default handler was not started within 10 s";
    EXPECT_EQ(recorder_.opened(), std::vector<std::string>{"https://example.com/shadow"});
    EXPECT_EQ(clicks(1), json::array({true}));
    EXPECT_TRUE(host_->wait_for(kStayed, 2s));
}

// One row of the click table. The markup and init go to the page, while the name and the expected
// address stay here and are matched with the page's answers by index.
struct ClickCase {
    std::string name;
    std::string markup;  // holds the click target, #hit; [data-cancel] elements cancel the click
    json init;           // MouseEvent options
    std::string opened;  // the address handed over, or empty when none is
};

TEST_F(OpenerLocal, ClicksAreHandedOverOnlyForNewTabLinksToWebMailAndPhoneAddresses) {
    ASSERT_NO_FATAL_FAILURE(start());
    // An empty href leaves the attribute out altogether, which differs from an empty address.
    // Passing "" as attrs gives a link with no target, as the modifier rows need.
    auto link = [](const std::string& href, const std::string& attrs = "target='_blank'") {
        return "<a " + (href.empty() ? "" : "href='" + href + "' ") + attrs + "><span id='hit'>x</span></a>";
    };
    const std::string https = "https://example.com/";
    // The rows pair up to isolate one condition at a time. A '_self' link is left alone, but the
    // same link with Ctrl is handed over; a '_blank' link is handed over, but not with Alt or
    // Meta, and Alt also overrides Ctrl. The target is matched as written in lower case, and a
    // document-wide base target does not count.
    const std::vector<ClickCase> cases = {
        {"blank", link(https + "blank"), json::object(), https + "blank"},
        {"image inside", "<a href='" + https + "img' target='_blank'><img id='hit' src='/assets/javascript.svg'></a>",
         json::object(), https + "img"},
        {"self", link(https + "self", "target='_self'"), json::object(), ""},
        {"no target", link(https + "none", ""), json::object(), ""},
        {"capital _BLANK", link(https + "caps", "target='_BLANK'"), json::object(), ""},
        {"document base target", "<base target='_blank'>" + link(https + "base", ""), json::object(), ""},
        {"self with ctrl", link(https + "self-ctrl", "target='_self'"), {{"ctrlKey", true}}, https + "self-ctrl"},
        {"no target with shift", link(https + "none-shift", ""), {{"shiftKey", true}}, https + "none-shift"},
        {"blank with alt", link(https + "alt"), {{"altKey", true}}, ""},
        {"blank with meta", link(https + "meta"), {{"metaKey", true}}, ""},
        {"ctrl with alt", link(https + "ctrl-alt", ""), {{"ctrlKey", true}, {"altKey", true}}, ""},
        {"middle button", link(https + "middle"), {{"button", 1}}, ""},
        {"right button", link(https + "right"), {{"button", 2}}, ""},
        {"cancelled on the anchor", link(https + "cancel-a", "target='_blank' data-cancel"), json::object(), ""},
        {"cancelled on an ancestor", "<div data-cancel>" + link(https + "cancel-div") + "</div>", json::object(), ""},
        {"no href", link(""), json::object(), ""},
        {"area", "<map name='m'><area id='hit' shape='default' href='" + https + "area' target='_blank'></map>",
         json::object(), ""},
        {"javascript:", link("javascript:void 0"), json::object(), ""},
        {"data:", link("data:text/plain,x"), json::object(), ""},
        {"file:", link("file:///etc/hostname"), json::object(), ""},
        {"unparsable", link("http://exa mple.com/"), json::object(), ""},
        {"http:", link("http://example.com/plain"), json::object(), "http://example.com/plain"},
        {"mailto:", link("mailto:someone@example.com?subject=Hi"), json::object(),
         "mailto:someone@example.com?subject=Hi"},
        {"tel:", link("tel:+1-555-0100"), json::object(), "tel:+1-555-0100"},
        {"mailto: with shift", link("mailto:x@example.com", ""), {{"shiftKey", true}}, "mailto:x@example.com"},
    };
    // The array keeps the order of the cases, which is what lets result i be checked against case
    // i below.
    json specs = json::array();
    for (const ClickCase& c : cases) specs.push_back({{"markup", c.markup}, {"init", c.init}});
    // Synthetic clicks: Alt and Meta clicks belong to the window manager and
    // other buttons open menus, so real input cannot reach every row.
    json cancelled = host_->eval("const cases = " + specs.dump() + R"(;
        const box = document.createElement('div');
        document.body.append(box);
        const out = [];
        for (const c of cases) {
            box.innerHTML = c.markup;
            for (const e of box.querySelectorAll('[data-cancel]')) e.addEventListener('click', ev => ev.preventDefault());
            const before = window.__clicks.length;
            const init = Object.assign({bubbles: true, cancelable: true, composed: true, view: window}, c.init);
            box.querySelector('#hit').dispatchEvent(new MouseEvent('click', init));
            out.push(window.__clicks.length === before + 1 ? window.__clicks[before] : 'not seen');
        }
        box.remove();
        return out;)");
    // Checked before the loop because the loop indexes both lists together. A row whose click did
    // not reach the window still yields an entry, 'not seen', which equals neither true nor false
    // and fails that row.
    ASSERT_EQ(cancelled.size(), cases.size()) << cancelled.dump();

    std::vector<std::string> expected;
    for (size_t i = 0; i < cases.size(); ++i) {
        const ClickCase& c = cases[i];
        // A click arrives cancelled for one of two reasons: the link was handed over, or the
        // page's own data-cancel listener stopped it. "blank" gives true by the first, "cancelled
        // on the anchor" gives true by the second with nothing opened, and "self" gives false.
        bool cancels = !c.opened.empty() || c.markup.find("data-cancel") != std::string::npos;
        EXPECT_EQ(cancelled[i], cancels) << c.name << ": expected the click " << (cancels ? "" : "not ")
                                         << "to arrive cancelled, saw " << cancelled[i].dump();
        if (!c.opened.empty()) expected.push_back(c.opened);
    }
    // Every expected address arrives, then one opened directly after them all:
    // a click wrongly handed over would have been started before it.
    ASSERT_TRUE(recorder_.wait_opened(expected.size()))
        << "expected " << expected.size() << " starts, saw " << json(recorder_.opened()).dump();
    // With eight rows that name an address, the wait above is for 8 starts and the one below for
    // 9. This direct call marks the end of the sequence.
    ASSERT_EQ(host_->eval(call("plugin:opener|open_url", "{url: 'https://example.com/last'}")), resolved(nullptr));
    ASSERT_TRUE(recorder_.wait_opened(expected.size() + 1));
    expected.push_back("https://example.com/last");
    auto opened = recorder_.opened();
    // Sorting both lists makes the comparison independent of the order in which the starts were
    // recorded. Duplicates are kept, so an address opened twice still fails.
    std::sort(expected.begin(), expected.end());
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, expected);
    EXPECT_TRUE(host_->wait_for(kStayed, 2s));
}

TEST_F(OpenerLocal, OpenUrlOpensOnlyWhatTheScopeAdmits) {
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string url = "https://example.com/direct";
    // The same address is admitted without a program name and refused with one. The upper-case
    // scheme is refused even though URL schemes ignore case, so the check works on the text as
    // given, and the refusal repeats that text.
    const std::vector<std::pair<std::string, json>> cases = {
        {"{url: '" + url + "'}", resolved(nullptr)},
        {"{url: '" + url + "', with: 'inAppBrowser'}",
         rejected("Not allowed to open url " + url + " with inAppBrowser")},
        {"{url: '" + url + "', with: 'xdg-open'}", rejected("Not allowed to open url " + url + " with xdg-open")},
        {"{url: 'HTTPS://example.com/caps'}", rejected("Not allowed to open url HTTPS://example.com/caps")},
        {"{url: 'file:///etc/hostname'}", rejected("Not allowed to open url file:///etc/hostname")},
    };
    // The page's promise has settled before eval() returns, so the calls run one after another and
    // a wrong answer is reported with its arguments.
    for (const auto& [args, want] : cases) EXPECT_EQ(host_->eval(call("plugin:opener|open_url", args)), want) << args;
    // Each call has answered, and only an admitted one starts anything.
    ASSERT_TRUE(recorder_.wait_opened(1));
    // Comparing the full list also covers the refused calls: a start by any of them recorded by
    // now would make it longer than one entry.
    EXPECT_EQ(recorder_.starts(), (std::vector<std::vector<std::string>>{{url}}));
}

TEST_F(OpenerLocal, OpenPathIsRefusedByThePermissionGate) {
    ASSERT_NO_FATAL_FAILURE(start());
    const json refusal = rejected("Command plugin:opener|open_path not allowed by ACL");
    // A valid path, a path with a program, a missing path and a path of the wrong type must all
    // get the same refusal. That shows the permission is checked before the arguments are read,
    // since bad arguments would otherwise give a different error.
    const std::vector<std::string> arguments = {"{path: " + json(home_.str()).dump() + "}",
                                                "{path: '/etc/hostname', with: 'xdg-open'}", "{}", "{path: 42}"};
    for (const std::string& args : arguments)
        EXPECT_EQ(host_->eval(call("plugin:opener|open_path", args)), refusal) << args;
    EXPECT_TRUE(recorder_.starts().empty()) << json(recorder_.opened()).dump();
}

TEST(OpenerRemote, ClickIsCancelledAndTheGateRefusesTheCall) {
    // The recorder, home folder and server are declared before the host, so they outlive it when
    // the test ends.
    HandlerRecorder recorder;
    TempDir home;
    HttpServer server;
    server.page("/", "<!doctype html><title>remote</title>"
                     "<a id='link' href='https://example.com/from-remote' target='_blank'"
                     " style='display: inline-block; padding: 20px; margin: 40px'>open</a>");
    const std::string url = server.url("/");
    Host host(json::array(
                  {{{"label", "main"}, {"url", url}, {"title", "vireo-e2e-remote"}, {"width", 800}, {"height", 600}}}),
              home.str(), recorder.env());
    ASSERT_TRUE(host.wait_loaded(url)) << "the page did not load; stderr: " << host.process().stderr_text();
    // Installed before the click, because the rejection listener has to exist when the refused
    // call fails.
    ASSERT_EQ(host.eval(kObservePage), true);
    auto xid = find_window("vireo-e2e-remote");
    ASSERT_TRUE(xid);

    ASSERT_TRUE(click_element(host, *xid, "document.getElementById('link')"));
    // The refusal reaches the page as an unhandled rejection; the gate decides
    // before anything is opened, so by then nothing can have been started.
    bool refused = host.wait_for("window.__rejections.length >= 1", 10s);
    // All the page's state is taken in one snapshot, before the wait's result is asserted, so a
    // timeout can report what the page did see.
    json seen = host.eval("return {rejections: window.__rejections, clicks: window.__clicks, href: location.href,"
                          " marker: window.__marker};");
    ASSERT_TRUE(refused) << "expected an unhandled rejection, saw " << seen.dump();
    EXPECT_EQ(seen["rejections"], json::array({"Command plugin:opener|open_url not allowed by ACL"}));
    // The interception still cancels the click in a remote page, so the link neither opens outside
    // nor navigates the view.
    EXPECT_EQ(seen["clicks"], json::array({true})) << "the click should be cancelled";
    EXPECT_EQ(seen["href"], url);
    EXPECT_EQ(seen["marker"], "stayed");
    EXPECT_TRUE(recorder.starts().empty()) << json(recorder.opened()).dump();
    EXPECT_EQ(visible_windows(host.process().pid()), 1u);
}

// Two folders of files and a stand-in file manager on a private bus.
class OpenerReveal : public OpenerLocal {
protected:
    void SetUp() override {
        fs::create_directories(files_.path() / "one");
        fs::create_directories(files_.path() / "two");
        // The space in "a b.txt" makes the difference between a plain path and its percent-encoded
        // address visible.
        for (const char* name : {"one/a b.txt", "one/b.txt", "two/c.txt"}) std::ofstream(files_.path() / name) << "x";
        // The link lies in "two" but points into "one", so the folder shown tells whether it was
        // resolved before grouping.
        fs::create_symlink(files_.path() / "one" / "a b.txt", files_.path() / "two" / "link-to-a");
        // The expected addresses are built from this text. If the temporary folder is itself
        // reached through a symbolic link, the uncanonical path would not match the resolved paths
        // the shell reports.
        root_ = fs::canonical(files_.path()).string();
        manager_ = std::make_unique<FileManagerService>(bus_.address());
        ASSERT_TRUE(manager_->ready()) << "the stand-in file manager did not take its name on " << bus_.address();
        ASSERT_NO_FATAL_FAILURE(start({{"DBUS_SESSION_BUS_ADDRESS", bus_.address()}}));
    }

    // The shell goes before the bus it is connected to.
    void TearDown() override { host_.reset(); }

    // A JSON object is also a valid JavaScript expression, so the dump can serve directly as the
    // argument source, with quotes and spaces in paths already escaped.
    json reveal(const std::vector<std::string>& paths) {
        return host_->eval(call("plugin:opener|reveal_item_in_dir", json{{"paths", paths}}.dump()));
    }

    std::string path(const std::string& relative) const { return root_ + "/" + relative; }
    // Nothing is encoded here: the caller writes the escaped form, as in uri("one/a%20b.txt") for
    // path("one/a b.txt").
    std::string uri(const std::string& relative) const { return "file://" + root_ + "/" + relative; }

    // These members are destroyed before the base class's host_, which is why TearDown has to
    // reset host_ explicitly. Among them, manager_ comes after bus_ and so is destroyed before the
    // bus it is connected to.
    TempDir files_;
    std::string root_;
    SessionBus bus_;
    std::unique_ptr<FileManagerService> manager_;
};

// Show requests as JSON, sorted: groups are shown in no particular order.
json sorted(std::vector<FileManagerService::Call> calls) {
    // Only the requests are reordered. The addresses inside a request keep their order, so the
    // tests still check the order of items within a folder.
    std::sort(calls.begin(), calls.end());
    json out = json::array();
    for (const auto& call : calls) out.push_back({call.method, call.uris});
    return out;
}

TEST_F(OpenerReveal, ShowsEachFolderOnceWithItsItemsSelected) {
    struct Case {
        std::string name;
        std::vector<std::string> paths;
        json answer;
        std::vector<FileManagerService::Call> shown;
    };
    // In the second row three paths become two requests, and the items of "one" keep the order
    // they were given in, b.txt before "a b.txt". The error rows expect no request at all, even
    // for a good path listed first, so all paths must be resolved before anything is shown.
    const std::vector<Case> cases = {
        {"two files in one folder",
         {path("one/a b.txt"), path("one/b.txt")},
         resolved(nullptr),
         {{"ShowItems", {uri("one/a%20b.txt"), uri("one/b.txt")}}}},
        {"files in two folders",
         {path("one/b.txt"), path("two/c.txt"), path("one/a b.txt")},
         resolved(nullptr),
         {{"ShowItems", {uri("one/b.txt"), uri("one/a%20b.txt")}}, {"ShowItems", {uri("two/c.txt")}}}},
        {"links and dot-dots are resolved first",
         {path("two/link-to-a"), path("two/../one/b.txt")},
         resolved(nullptr),
         {{"ShowItems", {uri("one/a%20b.txt"), uri("one/b.txt")}}}},
        {"empty list", {}, resolved(nullptr), {}},
        {"missing file", {path("one/missing.txt")}, rejected("No such file or directory (os error 2)"), {}},
        {"missing file after a good one",
         {path("one/b.txt"), path("two/missing")},
         rejected("No such file or directory (os error 2)"),
         {}},
        {"root", {"/"}, rejected("Path doesn't have a parent: /"), {}},
        {"root after a good one", {path("two/c.txt"), "/"}, rejected("Path doesn't have a parent: /"), {}},
    };
    for (const Case& c : cases) {
        // The manager's list grows across the cases, so the earlier count marks where this case
        // begins. The first two rows add one and two requests, so the third starts at 3.
        size_t before = manager_->calls().size();
        EXPECT_EQ(reveal(c.paths), c.answer) << c.name;
        // The shell waits for each show request's answer before it replies,
        // so every request of this call has been received by now.
        auto calls = manager_->calls();
        // Only the requests added by this case are compared. For the error rows and the empty list
        // that slice must be empty.
        EXPECT_EQ(sorted({calls.begin() + static_cast<long>(before), calls.end()}), sorted(c.shown)) << c.name;
    }
    EXPECT_TRUE(recorder_.starts().empty())
        << "a folder was opened although the file manager answered: " << json(recorder_.opened()).dump();
}

TEST_F(OpenerReveal, WithoutAFileManagerTheFolderIsOpened) {
    manager_.reset();
    EXPECT_EQ(reveal({path("two/c.txt")}), resolved(nullptr));
    ASSERT_TRUE(recorder_.wait_opened(1)) << "the folder was not opened with the default handler";
    // GIO hands a local file to the program as its path.
    EXPECT_EQ(recorder_.opened(), std::vector<std::string>{root_ + "/two"});
}

}  // namespace
}  // namespace e2e
