// The permission gate in the real engine: which pages may call extension
// commands, and that application commands stay ungated.
#include <gtest/gtest.h>

#include "host.hpp"
#include "http_server.hpp"

namespace e2e {
namespace {

// Builds the script for one bridge call. The command name is quoted as JSON, but args is pasted in
// as JavaScript source, so it can be an object literal or an expression such as new
// Uint8Array([...]). Both outcomes resolve to an object with ok and value, so a refusal can be
// compared like any other result instead of failing the eval. A Uint8Array reply is turned into
// {bytes: [...]} to tell it apart from a plain array of numbers.
std::string call(const std::string& cmd, const std::string& args = "{}") {
    return "return window.__VIREO_INTERNALS__.invoke(" + json(cmd).dump() + ", " + args +
           ").then(v => ({ok: true, value: v instanceof Uint8Array ? {bytes: Array.from(v)} : v}), "
           "e => ({ok: false, value: e}));";
}

// Wraps a value the way call() reports success, so a row states only the value; ok(nullptr)
// expects a null reply.
json ok(json value) { return {{"ok", true}, {"value", std::move(value)}}; }
// The whole refusal text is compared, so a command that passes the gate and then fails for another
// reason does not count as refused.
json refused(const std::string& cmd) { return {{"ok", false}, {"value", "Command " + cmd + " not allowed by ACL"}}; }

// One row of a table: args is JavaScript source for call(), and result is the full wrapped object,
// not the bare value.
struct Expectation {
    std::string cmd;
    std::string args;
    json result;
};

// Runs the rows in order in the same page, so a row may rely on resources that earlier rows made.
// A mismatch does not stop the table, which means one failed creation can also upset the ids
// expected further down.
void check_all(Host& host, const std::string& window, const std::vector<Expectation>& table) {
    for (const auto& e : table)
        EXPECT_EQ(host.eval(call(e.cmd, e.args), window), e.result) << e.cmd << " in " << window;
}

const std::string kGreeting = "Hello, Ada! You've been greeted from C++!";
// Decimal values without brackets, ready to be pasted between those of a Uint8Array expression.
const std::string kPngBytes =
    "137,80,78,71,13,10,26,10,0,0,0,13,73,72,68,82,0,0,0,2,0,0,0,1,8,6,0,0,0,244,34,127,138,0,0,0,14,73,68,65,84,"
    "120,218,99,248,207,192,0,66,13,0,15,122,3,126,106,129,49,225,0,0,0,0,73,69,78,68,174,66,96,130";

// Both windows show the same address and differ in label, so different answers to the same command
// come from the window and not from the page.
TEST(Permissions, LocalPageInMainPassesGrantedCommandsOnly) {
    // Declared before the host so that the folder outlives the shell using it; its path is also
    // the base of the expected data directories below.
    TempDir home;
    Host host(json::array({{{"label", "main"}, {"url", "index.html"}, {"title", "vireo-e2e-acl"}},
                           {{"label", "other"}, {"url", "index.html"}, {"title", "vireo-e2e-acl-other"}}}),
              home.str());
    ASSERT_TRUE(host.wait_loaded("vireo://localhost/index.html", 20s, "main"));
    // The second table runs in this window, so its page must be ready as well.
    ASSERT_TRUE(host.wait_loaded("vireo://localhost/index.html", 20s, "other"));
    // Grants go by single command: window|title answers while window|close is refused. The name
    // no_such_command gets the refusal text, not a "not found" reply. The resource rows depend on
    // their order: the image takes id 1 and is closed, the decoded PNG gets 2 and the menu 3, so a
    // row that creates a resource shifts every later id when it is added or moved.
    check_all(host, "main",
              {
                  {"plugin:app|version", "{}", ok("1.0.0")},
                  {"plugin:app|name", "{}", ok("morvela")},
                  {"plugin:app|identifier", "{}", ok("com.morvela.app")},
                  {"plugin:app|vireo_version", "{}", ok("0.1.0")},
                  {"plugin:opener|open_path", "{path: '/tmp'}", refused("plugin:opener|open_path")},
                  {"plugin:window|close", "{}", refused("plugin:window|close")},
                  {"plugin:app|no_such_command", "{}", refused("plugin:app|no_such_command")},
                  {"plugin:window|title", "{}", ok("vireo-e2e-acl")},
                  {"greet", "{name: 'Ada'}", ok(kGreeting)},
                  // The path group: the profile's folder as the environment names it.
                  {"plugin:path|resolve_directory", "{directory: 'appData'}", ok(home.str() + "/com.morvela.app")},
                  {"plugin:path|resolve_directory", "{directory: 'data', path: 'x/../y'}", ok(home.str() + "/y")},
                  {"plugin:path|join", "{paths: ['/a', 'b', '../c']}", ok("/a/c")},
                  {"plugin:path|basename", "{path: '/x/y.txt', ext: '.txt'}", ok("y")},
                  {"plugin:path|is_absolute", "{path: 'rel'}", ok(false)},
                  // Images as resources of the window: ids from 1, never reused.
                  {"plugin:image|new", "{rgba: [1, 2, 3, 4], width: 1, height: 1}", ok(1)},
                  {"plugin:image|size", "{rid: 1}", ok({{"width", 1}, {"height", 1}})},
                  {"plugin:image|rgba", "{rid: 1}", ok({{"bytes", {1, 2, 3, 4}}})},
                  {"plugin:resources|close", "{rid: 1}", ok(nullptr)},
                  {"plugin:image|size", "{rid: 1}", {{"ok", false}, {"value", "unknown resource id 1"}}},
                  // A 2x1 PNG as a bytes payload, decoded by the platform.
                  {"plugin:image|from_bytes", "new Uint8Array([" + kPngBytes + "])", ok(2)},
                  {"plugin:image|rgba", "{rid: 2}", ok({{"bytes", {255, 0, 0, 255, 0, 0, 255, 128}}})},
                  // Menus and tray icons share the window's resource ids.
                  {"plugin:menu|new", "{}", ok(3)},
                  {"plugin:menu|items", "{rid: 3}", ok(json::array())},
                  {"plugin:tray|get_by_id", "{id: 'none'}", ok(nullptr)},
              });
    // The same local page in a window with another label gets nothing.
    check_all(host, "other",
              {
                  {"plugin:app|version", "{}", refused("plugin:app|version")},
                  {"plugin:path|join", "{paths: ['a']}", refused("plugin:path|join")},
                  {"greet", "{name: 'Ada'}", ok(kGreeting)},
              });
}

// The window keeps the label main, which has grants for the local page, so the refusals here come
// from the page's origin.
TEST(Permissions, RemotePageIsRefusedExtensionsButStillGreeted) {
    TempDir home;
    HttpServer server;
    // The page is set up before the shell starts, because the window requests it at once.
    server.page("/", "<!doctype html><title>remote</title>");
    Host host(json::array({{{"label", "main"}, {"url", server.url("/")}, {"title", "vireo-e2e-acl-remote"}}}),
              home.str());
    ASSERT_TRUE(host.wait_loaded(server.url("/")));
    // Closing resource 1 is refused by name, although no image could be made here and the id would
    // be unknown. The unprefixed name nope is not refused but reported as not found, which shows
    // that application commands go straight to the lookup.
    check_all(host, "main",
              {
                  {"plugin:app|version", "{}", refused("plugin:app|version")},
                  {"plugin:opener|open_url", "{url: 'https://example.com/'}", refused("plugin:opener|open_url")},
                  {"plugin:path|resolve_directory", "{directory: 'home'}", refused("plugin:path|resolve_directory")},
                  {"plugin:event|emit", "{event: 'x'}", refused("plugin:event|emit")},
                  {"plugin:window|inner_size", "{}", refused("plugin:window|inner_size")},
                  {"plugin:image|new", "{rgba: [1, 2, 3, 4], width: 1, height: 1}", refused("plugin:image|new")},
                  {"plugin:resources|close", "{rid: 1}", refused("plugin:resources|close")},
                  {"plugin:menu|new", "{}", refused("plugin:menu|new")},
                  {"plugin:tray|new", "{}", refused("plugin:tray|new")},
                  {"plugin:webview|get_all_webviews", "{}", refused("plugin:webview|get_all_webviews")},
                  {"plugin:event|listen", "{event: 'x', document: 'd'}", refused("plugin:event|listen")},
                  {"greet", "{name: 'Ada'}", ok(kGreeting)},
                  {"nope", "{}", {{"ok", false}, {"value", "Command nope not found"}}},
              });
    // The bridge object's listen goes through the same gate.
    EXPECT_EQ(host.eval("return window.__VIREO_INTERNALS__.listen('x', () => {}).catch(e => e);"),
              "Command plugin:event|listen not allowed by ACL");
}

}  // namespace
}  // namespace e2e
