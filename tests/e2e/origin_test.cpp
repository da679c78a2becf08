// Which pages the engine's calls are attributed to: only the app-local origin
// the backend serves (vireo://localhost) is local. A loopback server reached
// under the app-local host name, and a document that has been replaced, never
// get the local page's permissions.
#include <gtest/gtest.h>

#include "host.hpp"
#include "http_server.hpp"

namespace e2e {
namespace {

// Each command with empty arguments; what each call answered, by name.
std::string call_each(const json& commands) {
    return "const names = " + commands.dump() + R"(;
        const out = {};
        for (const name of names) {
          out[name] = await window.__VIREO_INTERNALS__.invoke(name, {}).then(
              v => ({ok: true, value: v instanceof Uint8Array ? 'bytes' : v}), e => ({ok: false, value: e}));
        }
        return out;)";
}

// The system resolver answers every *.localhost name with loopback, so any
// local process listening on a port serves http://vireo.localhost:<port>/.
// A remote page that sends the view there must not find the bridge granting
// anything.
TEST(AppLocalOrigin, LoopbackServerUnderTheAppLocalHostIsRemote) {
    TempDir home;
    HttpServer server;
    server.page("/", "<!doctype html><title>remote</title><p>remote page</p>");
    server.page("/local-lookalike", "<!doctype html><title>lookalike</title><p>served on loopback</p>");
    Host host(json::array({{{"label", "main"}, {"url", server.url("/")}, {"title", "vireo-e2e-origin"}}}), home.str());
    ASSERT_TRUE(host.wait_loaded(server.url("/"))) << host.process().stderr_text();

    const std::string lookalike = "http://vireo.localhost:" + std::to_string(server.port()) + "/local-lookalike";
    host.eval("location.href = " + json(lookalike).dump() + "; return null;");
    ASSERT_TRUE(host.wait_loaded(lookalike)) << "the view did not reach " << lookalike;

    const EvalResult granted = host.request({{"op", "granted"}});
    ASSERT_TRUE(granted.ok) << granted.error;
    ASSERT_FALSE(granted.value.empty());
    const json answers = host.eval(call_each(granted.value));
    for (const auto& name : granted.value) {
        const std::string command = name.get<std::string>();
        if (command == "plugin:test-slow|wait") continue;  // the test host's own, granted everywhere
        EXPECT_EQ(answers[command], (json{{"ok", false}, {"value", "Command " + command + " not allowed by ACL"}}))
            << "from " << lookalike;
    }
    // The application's own command stays open to every page.
    EXPECT_EQ(host.eval("return await window.__VIREO_INTERNALS__.invoke('greet', {name: 'x'});"),
              "Hello, x! You've been greeted from C++!");
}

// A remote page's unload handler runs after the app-local page has been
// committed in its place. Its call carries the address of the document that
// made it, so it is refused; the local page's own first image then gets id 1
// (had the late call been granted, it would have taken id 1).
TEST(AppLocalOrigin, LateCallFromAReplacedDocumentIsNotTheNewPagesCall) {
    TempDir home;
    HttpServer server;
    server.page("/", R"(<!doctype html><title>leaving</title><script>
        addEventListener('pagehide', () => {
          window.__VIREO_INTERNALS__.invoke('plugin:image|new', {rgba: [1, 2, 3, 4], width: 1, height: 1});
        });
        addEventListener('unload', () => {
          window.__VIREO_INTERNALS__.invoke('plugin:image|new', {rgba: [1, 2, 3, 4], width: 1, height: 1});
        });
        </script>)");
    Host host(json::array({{{"label", "main"}, {"url", server.url("/")}, {"title", "vireo-e2e-late"}}}), home.str());
    ASSERT_TRUE(host.wait_loaded(server.url("/"))) << host.process().stderr_text();

    host.eval("location.href = 'vireo://localhost/index.html'; return null;");
    ASSERT_TRUE(host.wait_loaded("vireo://localhost/index.html")) << "the app-local page did not load";
    EXPECT_EQ(host.eval("return await window.__VIREO_INTERNALS__.invoke('plugin:image|new', "
                        "{rgba: [5, 6, 7, 8], width: 1, height: 1});"),
              1)
        << "a call from the page that was replaced was granted as the app-local page's";
}

}  // namespace
}  // namespace e2e
