// The app-local scheme in the real engine: the packaged page with its module
// script, and packaged files read from a remote page.
#include <gtest/gtest.h>

#include "host.hpp"
#include "http_server.hpp"

namespace e2e {
namespace {

TEST(Assets, AppLocalViewLoadsThePackagedPageAndItsModule) {
    TempDir home;
    Host host(json::array({{{"label", "main"}, {"url", "index.html"}, {"title", "vireo-e2e-assets"}}}), home.str());
    ASSERT_TRUE(host.wait_loaded("vireo://localhost/index.html"));
    EXPECT_EQ(host.eval("return document.title;"), "Vireo App");
    // The style sheet applied and the module script wired the form.
    EXPECT_EQ(host.eval("return getComputedStyle(document.querySelector('.row')).display;"), "flex");
    host.eval("document.querySelector('#greet-input').value = 'Ada';"
              "document.querySelector('#greet-form').requestSubmit();");
    EXPECT_TRUE(host.wait_for("document.querySelector('#greet-msg').textContent === "
                              "\"Hello, Ada! You've been greeted from C++!\"",
                              10s))
        << "saw " << host.eval("return document.querySelector('#greet-msg').textContent;");
    // No policy is configured: no header, and the object prototype is not frozen.
    EXPECT_EQ(host.eval("return (await fetch('/index.html')).headers.get('content-security-policy');"), nullptr);
    EXPECT_EQ(host.eval("return Object.isFrozen(Object.prototype);"), false);
    EXPECT_EQ(host.eval("return typeof window.__VIREO_INTERNALS__.invoke;"), "function");
}

TEST(Assets, RemotePageReadsPackagedFiles) {
    TempDir home;
    HttpServer server;
    server.page("/", "<!doctype html><title>remote</title>");
    Host host(json::array({{{"label", "main"}, {"url", server.url("/")}, {"title", "vireo-e2e-assets-remote"}}}),
              home.str());
    ASSERT_TRUE(host.wait_loaded(server.url("/")));
    // A cross-origin read succeeds only when Access-Control-Allow-Origin is
    // this page's origin.
    json got = host.eval(R"(
        const out = {};
        for (const path of ['/styles.css', '/main.js', '/assets/javascript.svg', '/missing.js', '/']) {
            const r = await fetch('vireo://localhost' + path);
            const text = await r.text();
            out[path] = {status: r.status, type: r.headers.get('content-type'), start: text.slice(0, 15)};
        }
        return out;
    )");
    EXPECT_EQ(got["/styles.css"], (json{{"status", 200}, {"type", "text/css"}, {"start", ".logo.vanilla:h"}}));
    EXPECT_EQ(got["/main.js"]["type"], "text/javascript");
    EXPECT_EQ(got["/assets/javascript.svg"]["type"], "image/svg+xml");
    EXPECT_EQ(got["/missing.js"], (json{{"status", 200}, {"type", "text/html"}, {"start", "<!doctype html>"}}));
    EXPECT_EQ(got["/"]["type"], "text/html");
}

}  // namespace
}  // namespace e2e
