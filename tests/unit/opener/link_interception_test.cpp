// Runs the embedded link-interception script under node against a recorded
// window and synthetic click events. Skipped where node is not installed.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "opener/opener_plugin.hpp"

namespace vireo::opener {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// argv: script, cases. Loads the script into a fresh context whose window
// records listeners and bridge calls, dispatches each case's click to every
// click listener, and prints {listeners, results, unhandled}.
constexpr const char* kHarness = R"js(
"use strict";
const fs = require("fs");
const vm = require("vm");
const source = fs.readFileSync(process.argv[2], "utf8");
const cases = JSON.parse(fs.readFileSync(process.argv[3], "utf8"));
const listeners = [];
let calls = [];
const window = {
  addEventListener(type, fn, options) {
    listeners.push({ type, fn, capture: options === true || !!(options && options.capture) });
  },
  __VIREO_INTERNALS__: {
    invoke(cmd, args) {
      calls.push({ cmd, args: JSON.parse(JSON.stringify(args)) });
      return Promise.reject("refused");
    },
  },
};
let unhandled = 0;
process.on("unhandledRejection", () => { unhandled++; });
vm.runInNewContext(source, { window, URL });
const documentNode = { nodeName: "#document" };
const results = cases.map((c) => {
  calls = [];
  let cancelled = false;
  const event = Object.assign(
    { button: 0, ctrlKey: false, shiftKey: false, altKey: false, metaKey: false, defaultPrevented: false },
    c.event);
  event.composedPath = () => c.path.concat([documentNode, window]);
  event.preventDefault = function () { this.defaultPrevented = true; cancelled = true; };
  for (const l of listeners) if (l.type === "click") l.fn.call(window, event);
  return { cancelled, calls };
});
setTimeout(() => {
  process.stdout.write(JSON.stringify({
    listeners: listeners.map((l) => ({ type: l.type, capture: l.capture })),
    results,
    unhandled,
  }));
}, 10);
)js";

// Gives each test its own directory under the system's temporary one and removes it with
// everything in it at the end. The random suffix keeps runs that happen at the same time apart.
struct Files {
    fs::path dir = fs::temp_directory_path() / ("vireo_link_interception_" + std::to_string(std::random_device{}()));
    Files() { fs::create_directories(dir); }
    ~Files() { fs::remove_all(dir); }
    fs::path write(const char* name, std::string_view text) const {
        // The stream is a temporary that is closed at the end of this statement, so the text is on
        // disk before the path is returned and node reads it. Binary mode keeps the script's bytes
        // unchanged.
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }
};

// Succeeds only if the shell can run node and it exits with 0. The output is discarded so that it
// does not mix with the test's own.
bool node_available() { return std::system("node --version > /dev/null 2>&1") == 0; }

// A plain object with the properties of a link that the cases set. The href is handed over exactly
// as written here, whereas a browser's link element would give a resolved address.
Json anchor(const char* href, const char* target = "") {
    return {{"nodeName", "A"}, {"href", href}, {"target", target}};
}
Json element(const char* name) { return {{"nodeName", name}}; }

TEST(OpenerLinkInterception, ScriptParses) {
    if (!node_available()) GTEST_SKIP() << "node is not installed";
    Files files;
    const fs::path script = files.write("script.js", link_interception_js);
    // The --check option makes node parse the file without running it, so a syntax error is
    // reported here apart from any wrong behaviour.
    EXPECT_EQ(std::system(("node --check \"" + script.string() + "\"").c_str()), 0);
}

TEST(OpenerLinkInterception, HandsOverNewTabLinksOnly) {
    if (!node_available()) GTEST_SKIP() << "node is not installed";
    struct Case {
        const char* what;
        Json event;
        Json path;
        const char* sent;  // the url sent to open_url, or null: click left alone
    };
    // An empty event keeps the harness's defaults: main button, no modifier keys, not yet
    // cancelled. A row's own fields are laid over these.
    const Json none = Json::object();
    const Json ctrl = {{"ctrlKey", true}};
    const Case cases[] = {
        {"https _blank", none, {anchor("https://example.com/a?b#c", "_blank")}, "https://example.com/a?b#c"},
        {"http _blank", none, {anchor("http://vireo.localhost/", "_blank")}, "http://vireo.localhost/"},
        {"mailto _blank", none, {anchor("mailto:a@example.com", "_blank")}, "mailto:a@example.com"},
        {"tel _blank", none, {anchor("tel:+123", "_blank")}, "tel:+123"},
        {"normalised text", none, {anchor("HTTPS://Example.COM", "_blank")}, "https://example.com/"},
        {"_self", none, {anchor("https://example.com/", "_self")}, nullptr},
        {"no target", none, {anchor("https://example.com/")}, nullptr},
        {"_BLANK", none, {anchor("https://example.com/", "_BLANK")}, nullptr},
        {"_self with ctrl", ctrl, {anchor("https://example.com/", "_self")}, "https://example.com/"},
        {"no target with shift", {{"shiftKey", true}}, {anchor("https://example.com/")}, "https://example.com/"},
        {"alt", {{"altKey", true}}, {anchor("https://example.com/", "_blank")}, nullptr},
        {"meta", {{"metaKey", true}}, {anchor("https://example.com/", "_blank")}, nullptr},
        {"middle button", {{"button", 1}}, {anchor("https://example.com/", "_blank")}, nullptr},
        {"right button", {{"button", 2}, {"ctrlKey", true}}, {anchor("https://example.com/", "_blank")}, nullptr},
        {"already cancelled", {{"defaultPrevented", true}}, {anchor("https://example.com/", "_blank")}, nullptr},
        {"empty href", ctrl, {anchor("", "_blank")}, nullptr},
        {"area", none, {{{"nodeName", "AREA"}, {"href", "https://example.com/"}, {"target", "_blank"}}}, nullptr},
        {"javascript:", none, {anchor("javascript:void(0)", "_blank")}, nullptr},
        {"data:", ctrl, {anchor("data:text/plain,x", "_blank")}, nullptr},
        {"file:", ctrl, {anchor("file:///etc/passwd", "_blank")}, nullptr},
        {"unparsable", none, {anchor("http://[bad", "_blank")}, nullptr},
        {"image in anchor",
         none,
         {element("IMG"), anchor("https://example.com/i", "_blank"), element("DIV")},
         "https://example.com/i"},
        {"anchor in open shadow root",
         none,
         {element("#text"), element("SPAN"), anchor("https://example.com/s", "_blank"), element("#document-fragment"),
          element("MY-WIDGET"), element("BODY")},
         "https://example.com/s"},
        {"lower-case node name",
         none,
         {{{"nodeName", "a"}, {"href", "https://example.com/x"}, {"target", "_blank"}}},
         "https://example.com/x"},
        {"innermost anchor decides",
         none,
         {anchor("https://example.com/inner"), anchor("https://example.com/outer", "_blank")},
         nullptr},
        {"no anchor", ctrl, {element("SPAN"), element("BODY")}, nullptr},
    };
    Json list = Json::array();
    // Only the event and the path go to node. The expected address stays on this side, and results
    // are matched to rows by their position.
    for (const Case& c : cases) list.push_back({{"event", c.event}, {"path", c.path}});

    Files files;
    const fs::path script = files.write("script.js", link_interception_js);
    const fs::path harness = files.write("harness.js", kHarness);
    const fs::path input = files.write("cases.json", list.dump());
    const fs::path output = files.dir / "out.json";
    // The paths are quoted because the temporary directory may contain spaces. Output is
    // redirected to a file because std::system returns only a status.
    const std::string command = "node \"" + harness.string() + "\" \"" + script.string() + "\" \"" + input.string() +
                                "\" > \"" + output.string() + "\"";
    // If node fails there may be no complete output, and parsing it would only hide the real
    // cause.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::stringstream text;
    text << std::ifstream(output).rdbuf();
    const Json out = Json::parse(text.str());

    // One bubble-phase click listener on the window.
    EXPECT_EQ(out["listeners"], Json::parse(R"([{"type":"click","capture":false}])"));

    // Counts the clicks that should reach the bridge, for the comparison with the unhandled
    // refusals at the end.
    int sent = 0;
    // The loop indexes the results by row, so a differing count must stop the test first.
    ASSERT_EQ(out["results"].size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Json& r = out["results"][i];
        if (c.sent == nullptr) {
            // Leaving a click alone means both that its default action still happens and that the
            // bridge is not called.
            EXPECT_FALSE(r["cancelled"].get<bool>()) << c.what;
            EXPECT_TRUE(r["calls"].empty()) << c.what << ": " << r.dump();
        } else {
            ++sent;
            // The click must be cancelled as well as sent, or the browser would follow the link
            // too.
            EXPECT_TRUE(r["cancelled"].get<bool>()) << c.what;
            // The whole list is compared, so a second call or an extra argument would fail.
            // Json::array marks the outer level as a list of one call, which plain braces would
            // leave to the library's guess.
            EXPECT_EQ(r["calls"], Json::array({{{"cmd", "plugin:opener|open_url"}, {"args", {{"url", c.sent}}}}}))
                << c.what;
        }
    }
    // Replies are neither awaited nor caught: each refusal stays unhandled.
    EXPECT_EQ(out["unhandled"].get<int>(), sent);
}

}  // namespace
}  // namespace vireo::opener
