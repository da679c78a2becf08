// The permission gate in the real engine: which pages may call extension
// commands, and that application commands stay ungated.
#include <gtest/gtest.h>

#include "host.hpp"
#include "http_server.hpp"

namespace e2e {
namespace {

std::string call(const std::string& cmd, const std::string& args = "{}") {
    return "return window.__VIREO_INTERNALS__.invoke(" + json(cmd).dump() + ", " + args +
           ").then(v => ({ok: true, value: v}), e => ({ok: false, value: e}));";
}

json ok(json value) { return {{"ok", true}, {"value", std::move(value)}}; }
json refused(const std::string& cmd) { return {{"ok", false}, {"value", "Command " + cmd + " not allowed by ACL"}}; }

struct Expectation {
    std::string cmd;
    std::string args;
    json result;
};

void check_all(Host& host, const std::string& window, const std::vector<Expectation>& table) {
    for (const auto& e : table) EXPECT_EQ(host.eval(call(e.cmd, e.args), window), e.result) << e.cmd << " in " << window;
}

const std::string kGreeting = "Hello, Ada! You've been greeted from C++!";

TEST(Permissions, LocalPageInMainPassesGrantedCommandsOnly) {
    TempDir home;
    Host host(json::array({{{"label", "main"}, {"url", "index.html"}, {"title", "vireo-e2e-acl"}},
                           {{"label", "other"}, {"url", "index.html"}, {"title", "vireo-e2e-acl-other"}}}),
              home.str());
    ASSERT_TRUE(host.wait_loaded("vireo://localhost/index.html", 20s, "main"));
    ASSERT_TRUE(host.wait_loaded("vireo://localhost/index.html", 20s, "other"));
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
                  // Granted, but no menu group exists yet.
                  {"plugin:menu|new", "{}", {{"ok", false}, {"value", "Command new not found"}}},
                  {"greet", "{name: 'Ada'}", ok(kGreeting)},
                  // The path group: the profile's folder as the environment names it.
                  {"plugin:path|resolve_directory", "{directory: 'appData'}", ok(home.str() + "/com.morvela.app")},
                  {"plugin:path|resolve_directory", "{directory: 'data', path: 'x/../y'}", ok(home.str() + "/y")},
                  {"plugin:path|join", "{paths: ['/a', 'b', '../c']}", ok("/a/c")},
                  {"plugin:path|basename", "{path: '/x/y.txt', ext: '.txt'}", ok("y")},
                  {"plugin:path|is_absolute", "{path: 'rel'}", ok(false)},
              });
    // The same local page in a window with another label gets nothing.
    check_all(host, "other",
              {
                  {"plugin:app|version", "{}", refused("plugin:app|version")},
                  {"plugin:path|join", "{paths: ['a']}", refused("plugin:path|join")},
                  {"greet", "{name: 'Ada'}", ok(kGreeting)},
              });
}

TEST(Permissions, RemotePageIsRefusedExtensionsButStillGreeted) {
    TempDir home;
    HttpServer server;
    server.page("/", "<!doctype html><title>remote</title>");
    Host host(json::array({{{"label", "main"}, {"url", server.url("/")}, {"title", "vireo-e2e-acl-remote"}}}), home.str());
    ASSERT_TRUE(host.wait_loaded(server.url("/")));
    check_all(host, "main",
              {
                  {"plugin:app|version", "{}", refused("plugin:app|version")},
                  {"plugin:opener|open_url", "{url: 'https://example.com/'}", refused("plugin:opener|open_url")},
                  {"plugin:path|resolve_directory", "{directory: 'home'}", refused("plugin:path|resolve_directory")},
                  {"plugin:event|emit", "{event: 'x'}", refused("plugin:event|emit")},
                  {"plugin:window|inner_size", "{}", refused("plugin:window|inner_size")},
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
