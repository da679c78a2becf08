// The configuration compiler's warnings for keys no backend implements.
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "buildtime/config_document.hpp"
#include "buildtime/unimplemented_keys.hpp"

namespace vireo::buildtime {
namespace {

constexpr std::string_view kAppUrl = "https://app.example/";

// Reads `json` with fixed build values and returns its warnings. A document that cannot be read
// fails the test here and then gives an empty list instead of using the error as a value, so even
// a case that expects no warnings is seen to fail.
std::vector<std::string> warnings_for(const std::string& json) {
    auto doc = read_document(json, {kAppUrl, "1.0.0"});
    EXPECT_TRUE(doc) << doc.error();
    return doc ? unimplemented_warnings(doc->config, "test.conf.json") : std::vector<std::string>{};
}

// Builds the full expected line, since the tests compare whole texts. The file name in it must
// stay equal to the one that warnings_for passes in.
std::string line(std::string_view path) {
    return "vireo-gen-config: warning: test.conf.json: " + std::string(path) +
           " is set, but no backend implements it; it is ignored";
}

TEST(UnimplementedKeys, TheAppsDocumentSetsNone) {
    std::ifstream in(MORVELA_CONF_JSON, std::ios::binary);
    // Without this check a file that failed to open would be read as empty text.
    ASSERT_TRUE(in);
    EXPECT_EQ(warnings_for(std::string(std::istreambuf_iterator<char>(in), {})), std::vector<std::string>{});
}

TEST(UnimplementedKeys, SetKeysAreNamedByTheirPath) {
    struct Case {
        std::string_view app;  // the document's "app" object
        // The order counts, because whole vectors are compared, and it is not the document's
        // order: the case that writes `title-bar-style` before `preventOverflow` expects the
        // latter first. The dashed spelling is reported under its camel-case name, and an empty
        // `disablePolicyRewrite` list counts as not set.
        std::vector<std::string_view> paths;
    };
    const Case cases[] = {
        {R"({"windows": [{"shadow": false}]})", {"app.windows[0].shadow"}},
        // Defaults, whether written out, null or absent, are not reported.
        {R"({"windows": [{"shadow": true, "parent": null, "preventOverflow": false, "titleBarStyle": "Visible"}]})",
         {}},
        // Keys one backend implements are not reported.
        {R"({"windows": [{"transparent": true, "focusable": false, "windowClassname": "x", "maximizable": false}]})",
         {}},
        {R"({"windows": [{"label": "a"}, {"label": "b", "title-bar-style": "Overlay", "preventOverflow": true}]})",
         {"app.windows[1].preventOverflow", "app.windows[1].titleBarStyle"}},
        {R"({"security": {"fileAccess": {"scope": ["$HOME/*"]}, "disablePolicyRewrite": []}, "trayIcon": {"iconPath": "i.png"}})",
         {"app.security.fileAccess.scope", "app.trayIcon"}},
        {R"({"security": {"csp": "default-src 'self'", "headers": {"X-A": "b"}, "disablePolicyRewrite": ["img-src"]}})",
         {"app.security.disablePolicyRewrite"}},
    };
    for (const auto& c : cases) {
        // The `app` text is spliced in unquoted, so each case must hold a complete JSON object.
        const std::string json = R"({"identifier": "com.example.app", "package": {"name": "x", "version": "1.0.0"},)"
                                 R"( "app": )" +
                                 std::string(c.app) + "}";
        std::vector<std::string> expected;
        for (auto path : c.paths) expected.push_back(line(path));
        EXPECT_EQ(warnings_for(json), expected) << c.app;
    }
}

}  // namespace
}  // namespace vireo::buildtime
