/*
 * Checks how a request URL becomes a response: the path is taken from the URL and decoded, looked
 * up through a chain of fallbacks, and answered with a content type, headers and a body. Most
 * tests share one fixture of small files and call serve_asset directly with a table, a security
 * configuration and an origin. Fallbacks and failures are observed through a diagnostics sink that
 * is installed for the length of a test. The policy test supplies its own nonce source, so that
 * otherwise random values can be predicted.
 */
#include "core/assets/scheme.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "support/asset_fixture.hpp"
#include "core/text/base64.hpp"
#include "vireo/diagnostics.hpp"

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

constexpr std::string_view kOrigin = "https://app.example.com";
// The explicit length of 16 is needed because the data contains NUL bytes; built from the literal
// alone, the string would end after the first 8 bytes. The file is stored under a name without an
// extension, so its type has to come from these bytes.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

// The third field marks a file whose stream is damaged. The set is built around the fallback
// chain: about exists as about.html, docs as docs/index.html, and guide in both forms with the
// first one damaged.
const std::vector<fixture::File> kFiles = {
    {"/index.html", "<!doctype html>\r\n<html><body>entry</body></html>\r\n"},
    {"/styles.css", "body { color: teal; }\r\n"},
    {"/main.js", "console.log(\"main\");\r\n"},
    {"/assets/javascript.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
    {"/about.html", "<!DOCTYPE html><p>about</p>"},
    {"/docs/index.html", "<html><p>docs</p></html>"},
    {"/guide.html", "<html><p>guide, damaged</p></html>", true},
    {"/guide/index.html", "<html><p>guide</p></html>"},
    {"/image", kPng},
    {"/notes.txt", "plain notes"},
    {"/caf\xC3\xA9.txt", "menu"},
    {"/latin1.html", "<p>caf\xE9</p>"},
};

std::string body_text(const vireo::SchemeResponse& r) { return {r.body.begin(), r.body.end()}; }

// Returns the first header with exactly this name. The marker for a missing one keeps it distinct
// from a header that is present with an empty value.
std::string header(const vireo::SchemeResponse& r, std::string_view name) {
    for (const auto& [k, v] : r.headers)
        if (k == name) return v;
    return "<absent>";
}

std::string content_of(std::string_view key) {
    for (const auto& f : kFiles)
        if (f.key == key) return f.content;
    // The marker keeps a mistyped fixture key from passing as a file with empty content.
    return "<no such fixture>";
}

// Collects diagnostics while alive.
class DiagnosticsCapture {
public:
    // The sink holds a pointer to this object, so the object must stay where it was created.
    // Setting a sink replaces the current one, so two captures should not be alive at the same
    // time.
    DiagnosticsCapture() {
        vireo::diag::set_sink([this](vireo::diag::Level level, std::string_view message) {
            // Copies the message, because a string_view does not keep its text alive after the
            // call.
            lines.emplace_back(level, std::string(message));
        });
    }
    // Removes the sink before the members go away; otherwise a later diagnostic would write into a
    // destroyed vector.
    ~DiagnosticsCapture() { vireo::diag::set_sink({}); }
    std::vector<std::pair<vireo::diag::Level, std::string>> lines;
};

struct Case {
    std::string url;
    std::string content_type;
    std::string served;  // fixture key whose content is the body
};

TEST(SchemeHandler, RequestsResolveToEntriesWithContentTypes) {
    const fixture::Table files(kFiles);
    const vireo::AssetTable table = files.table();
    // The type and the body are stated separately because they can come from different names. For
    // missing.svg the body is the entry page, yet the type stays image/svg+xml; for missing.js it
    // is text/html. A foreign host gets the entry page even for /main.js, which does exist.
    const std::vector<Case> cases = {
        {"vireo://localhost/", "text/html", "/index.html"},
        {"vireo://localhost", "text/html", "/index.html"},
        {"vireo://localhost/index", "text/html", "/index.html"},
        {"vireo://localhost/assets/", "text/html", "/index.html"},
        {"vireo://localhost/styles.css?v=2#top", "text/css", "/styles.css"},
        {"vireo://localhost/styles.css#a?b", "text/css", "/styles.css"},
        {"vireo://localhost/styles.css/", "text/css", "/styles.css"},
        {"vireo://localhost/main.js", "text/javascript", "/main.js"},
        {"vireo://localhost/assets%2Fjavascript.svg", "image/svg+xml", "/assets/javascript.svg"},
        {"vireo://localhost/assets\\javascript.svg", "image/svg+xml", "/assets/javascript.svg"},
        {"vireo://localhost/assets//javascript.svg", "image/svg+xml", "/assets/javascript.svg"},
        {"vireo://localhost/./assets/./javascript.svg", "image/svg+xml", "/assets/javascript.svg"},
        {"vireo://localhost/INDEX.HTML", "text/html", "/index.html"},
        {"vireo://localhost/missing.js", "text/html", "/index.html"},
        {"vireo://localhost/missing.svg", "image/svg+xml", "/index.html"},
        {"vireo://otherhost/main.js", "text/html", "/index.html"},
        {"vireo://localhost/about", "text/html", "/about.html"},
        {"vireo://localhost/docs", "text/html", "/docs/index.html"},
        // A stream that does not decompress counts as absent: the chain moves on.
        {"vireo://localhost/guide", "text/html", "/guide/index.html"},
        {"vireo://localhost/image", "image/png", "/image"},
        {"vireo://localhost/notes.txt", "text/plain", "/notes.txt"},
        {"vireo://localhost/caf%C3%A9.txt", "text/plain", "/caf\xC3\xA9.txt"},
        {"vireo://localhost/100%25", "text/html", "/index.html"},
        // ".." is a segment like any other; it never climbs out of a directory.
        {"vireo://localhost/../index.html", "text/html", "/index.html"},
        {"vireo://localhost/docs/../main.js", "text/html", "/index.html"},
        {"vireo://localhost/docs/%2e%2e/main.js", "text/html", "/index.html"},
        {"vireo://localhost/docs/..\\main.js", "text/html", "/index.html"},
        {"vireo://localhost/main.js%00", "text/html", "/index.html"},
        {"vireo://localhost/%FF%FEmain.js", "text/html", "/index.html"},
    };
    // All of these answer with 200, since the fixture has an intact entry page to end the chain.
    // The trace adds the URL to a failure, which the plain comparisons would not show.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto r = vireo::serve_asset(table, {}, c.url, kOrigin);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(header(r, "Content-Type"), c.content_type);
        EXPECT_EQ(body_text(r), content_of(c.served));
    }
}

TEST(SchemeHandler, LookupPathIsDecodedAsUtf8WithReplacements) {
    // Incomplete or invalid percent escapes stay as they are written, so a%2 and a%zz come back
    // unchanged. Bytes that do decode but are not valid UTF-8 become U+FFFD, written here as EF BF
    // BD. For a foreign host the path is ignored and index.html is returned.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"vireo://localhost", "index.html"},
        {"vireo://localhost/", "index.html"},
        {"vireo://localhost//", ""},  // emptiness is judged before the leading "/" goes
        {"vireo://localhost/a%2", "a%2"},
        {"vireo://localhost/a%zz", "a%zz"},
        {"vireo://localhost/%E2%82%AC", "\xE2\x82\xAC"},
        {"vireo://localhost/%E2%82", "\xEF\xBF\xBD"},                             // one replacement for a cut sequence
        {"vireo://localhost/%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong form
        {"vireo://localhost/%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"vireo://example/x", "index.html"},
    };
    for (const auto& [url, path] : cases) EXPECT_EQ(vireo::asset_lookup_path(url), path) << url;
}

TEST(SchemeHandler, FallbacksAreAnnouncedAsDebugDiagnostics) {
    const fixture::Table files(kFiles);
    // Has to exist before the request is served, or its messages would be missed.
    DiagnosticsCapture diagnostics;
    const auto r = vireo::serve_asset(files.table(), {}, "vireo://localhost/assets/", kOrigin);
    EXPECT_EQ(r.status, 200);
    ASSERT_EQ(diagnostics.lines.size(), 3u);
    // The lookup of /assets itself fails without a fallback message; each message then announces
    // the next key to be tried. The trailing slash of the URL is already gone, which is why the
    // messages quote the name as assets.
    const std::vector<std::string> next = {"/assets.html", "/assets/index.html", "/index.html"};
    for (std::size_t i = 0; i < next.size(); ++i) {
        EXPECT_EQ(diagnostics.lines[i].first, vireo::diag::Level::Debug);
        EXPECT_NE(diagnostics.lines[i].second.find("`assets`"), std::string::npos) << diagnostics.lines[i].second;
        EXPECT_NE(diagnostics.lines[i].second.find(next[i]), std::string::npos) << diagnostics.lines[i].second;
    }

    // Emptied so that the second request is judged alone. A key that is found at once must produce
    // no message.
    diagnostics.lines.clear();
    (void)vireo::serve_asset(files.table(), {}, "vireo://localhost/main.js", kOrigin);
    EXPECT_TRUE(diagnostics.lines.empty());
}

TEST(SchemeHandler, WithoutAnEntryPageTheAnswerIs500) {
    // The entry page is there but damaged, so even the last fallback fails.
    const fixture::Table files({{"/styles.css", "a{}"}, {"/index.html", "<html></html>", true}});
    DiagnosticsCapture diagnostics;
    vireo::SecurityConfig security;
    // Configured so that its absence can be checked: the error response below carries the content
    // type and the allowed origin but not X-Extra.
    security.headers = Headers{{"X-Extra", "1"}};
    const auto r = vireo::serve_asset(files.table(), security, "vireo://localhost/missing%20page/", kOrigin);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.headers,
              (Headers{{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", std::string(kOrigin)}}));
    // The message shows the decoded path without its trailing slash, so missing%20page/ is
    // reported as missing page.
    EXPECT_EQ(body_text(r), "asset not found: missing page");
    // Must be an assertion that stops the test, since calling back() on an empty vector is
    // undefined. The error comes last because the debug messages of the fallback chain go before
    // it.
    ASSERT_FALSE(diagnostics.lines.empty());
    EXPECT_EQ(diagnostics.lines.back().first, vireo::diag::Level::Error);
    EXPECT_EQ(diagnostics.lines.back().second, "asset not found: missing page");

    // A default-made table has no files at all. The root URL is reported as index.html because an
    // empty path is replaced by that name before the lookup.
    const auto empty = vireo::serve_asset(vireo::AssetTable{}, {}, "vireo://localhost/", kOrigin);
    EXPECT_EQ(empty.status, 500);
    EXPECT_EQ(body_text(empty), "asset not found: index.html");
}

TEST(SchemeHandler, HeadersComeInOrderWithConfiguredOnesFirst) {
    const fixture::Table files(kFiles);
    vireo::SecurityConfig security;
    security.headers = Headers{{"X-Frame-Options", "DENY"}, {"Cache-Control", "no-store"}};
    const auto r = vireo::serve_asset(files.table(), security, "vireo://localhost/styles.css", "vireo://localhost");
    // Compared as a list, so order matters. In a successful answer the allowed origin stands
    // before the content type, the reverse of the 500 answer.
    EXPECT_EQ(r.headers, (Headers{{"X-Frame-Options", "DENY"},
                                  {"Cache-Control", "no-store"},
                                  {"Access-Control-Allow-Origin", "vireo://localhost"},
                                  {"Content-Type", "text/css"}}));
}

TEST(SchemeHandler, HtmlIsReadAsUtf8AndLeftAloneWithoutPolicy) {
    const fixture::Table files(kFiles);
    const auto page = vireo::serve_asset(files.table(), {}, "vireo://localhost/latin1.html", kOrigin);
    // The lone byte E9 is not valid UTF-8 and turns into the three bytes of U+FFFD, so an HTML
    // body can be longer than the stored file.
    EXPECT_EQ(body_text(page), "<p>caf\xEF\xBF\xBD</p>");
    EXPECT_EQ(header(page, "Content-Security-Policy"), "<absent>");

    // Bytes of other files are served exactly, whatever they hold.
    const auto image = vireo::serve_asset(files.table(), {}, "vireo://localhost/image", kOrigin);
    EXPECT_EQ(body_text(image), kPng);
}

TEST(SchemeHandler, ConfiguredPolicyGetsNoncesAndHashes) {
    // The style placeholder stands between the two script ones on purpose: it makes the order in
    // which nonces are drawn differ from their order in the page.
    const std::string page = "<!doctype html><script nonce=\"__VIREO_SCRIPT_NONCE__\">a()</script>"
                             "<style nonce=\"__VIREO_STYLE_NONCE__\">p{}</style>"
                             "<script nonce=\"__VIREO_SCRIPT_NONCE__\">b()</script>";
    // Hashes for the whole table and one for this page alone, so that the expected header shows
    // both sources and their order. The key /secure.html is reached below through the URL /secure,
    // so the hashes have to follow the file that was found rather than the requested name.
    const std::vector<vireo::HashSource> list = {{vireo::HashKind::Script, "'sha256-list-script'"},
                                                 {vireo::HashKind::Style, "'sha256-list-style'"}};
    const std::vector<vireo::HashSource> inline_hashes = {{vireo::HashKind::Script, "'sha256-inline'"}};
    const std::vector<vireo::PageHashes> pages = {{"/secure.html", inline_hashes}};
    const fixture::Table files({{"/secure.html", page}, {"/index.html", "<html></html>"}, {"/main.js", "x"}}, list,
                               pages);

    std::uint8_t counter = 0;
    std::vector<std::string> nonces;
    // Stands in for a random source: each call fills 16 bytes with the next counter value, so the
    // first case gets 1, 2 and 3, and the encoded form is recorded for the expectations. The
    // counter runs on across cases, so they do not share nonces.
    const vireo::NonceSource source = [&] {
        std::array<std::uint8_t, 16> bytes{};
        bytes.fill(++counter);
        nonces.push_back(vireo::base64_encode(bytes));
        return bytes;
    };

    struct PolicyCase {
        vireo::Csp policy;
        std::string expected_prefix;  // what the configured policy contributes
    };
    // A policy can be given as one string or as a map from directive to sources. The second prefix
    // stops before 'self' because the configured source is the same one the expectation adds, and
    // it must appear once rather than twice.
    const std::vector<PolicyCase> cases = {
        {std::string("default-src 'self'; script-src 'unsafe-eval'"), "default-src 'self'; script-src 'unsafe-eval' "},
        {std::map<std::string, std::vector<std::string>>{{"default-src", {"'none'"}}, {"script-src", {"'self'"}}},
         "default-src 'none'; script-src "},
    };
    for (const auto& c : cases) {
        // Leaves just the nonces of this case, which the count of three and the indices below
        // depend on.
        nonces.clear();
        vireo::SecurityConfig security;
        security.csp = c.policy;
        const auto r = vireo::serve_asset(files.table(), security, "vireo://localhost/secure", kOrigin, source);
        ASSERT_EQ(nonces.size(), 3u);
        // Script placeholders are filled first, in order, then style ones.
        std::string expected_body = page;
        const std::string_view placeholders[] = {vireo::kScriptNoncePlaceholder, vireo::kScriptNoncePlaceholder,
                                                 vireo::kStyleNoncePlaceholder};
        // Each search finds the first placeholder still present. Once the nonce for a() is in
        // place, the second script search therefore lands on b(), and the third nonce goes to the
        // style element.
        for (std::size_t i = 0; i < nonces.size(); ++i)
            expected_body.replace(expected_body.find(placeholders[i]), placeholders[i].size(), nonces[i]);
        EXPECT_EQ(body_text(r), expected_body);
        // To script-src are added 'self', both script nonces, then the hash from the list and the
        // one of the page. Neither policy has a style-src, so a new directive is appended with
        // 'self', the style nonce and the style hash.
        EXPECT_EQ(header(r, "Content-Security-Policy"),
                  c.expected_prefix + "'self' 'nonce-" + nonces[0] + "' 'nonce-" + nonces[1] +
                      "' 'sha256-list-script' 'sha256-inline'; style-src 'self' 'nonce-" + nonces[2] +
                      "' 'sha256-list-style'");
        // The policy follows even the content type, so it is the last header of the response.
        EXPECT_EQ(r.headers.back().first, "Content-Security-Policy");

        // Only HTML pages carry a policy.
        const auto script = vireo::serve_asset(files.table(), security, "vireo://localhost/main.js", kOrigin, source);
        EXPECT_EQ(header(script, "Content-Security-Policy"), "<absent>");
    }
}

}  // namespace
