// Window descriptions read from JSON, window address classification, URL
// parsing and semantic versions.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "vireo/config.hpp"
#include "vireo/url.hpp"
#include "buildtime/window_reader.hpp"

namespace vireo {
namespace {

// Pins the default of each key, so a changed default shows up here by name. The table tests
// further down start from a default WindowConfig and could not notice such a change.
TEST(WindowFromJson, OnlyLabelGivesDefaultsOfEveryKey) {
    const auto read = window_from_json(R"({"label": "side"})");
    ASSERT_TRUE(read) << read.error();
    const WindowConfig& w = *read;
    EXPECT_EQ(w.label, "side");
    EXPECT_TRUE(w.create);
    EXPECT_EQ(w.url.kind, WindowUrl::Kind::App);
    EXPECT_EQ(w.url.text, "index.html");
    // An app-local address is kept as text only; no parsed URL goes with it.
    EXPECT_FALSE(w.url.url);
    EXPECT_FALSE(w.user_agent);
    EXPECT_TRUE(w.drag_drop_enabled);
    EXPECT_FALSE(w.center);
    EXPECT_FALSE(w.x);
    EXPECT_FALSE(w.y);
    EXPECT_EQ(w.width, 800);
    EXPECT_EQ(w.height, 600);
    // Joined with ||, so a single limit that is set fails the check. The flags that default to
    // true are joined with && for the same effect.
    EXPECT_FALSE(w.min_width || w.min_height || w.max_width || w.max_height);
    EXPECT_FALSE(w.prevent_overflow);
    EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable);
    EXPECT_EQ(w.title, "Vireo App");
    EXPECT_FALSE(w.fullscreen);
    EXPECT_TRUE(w.focus);
    EXPECT_TRUE(w.focusable);
    EXPECT_FALSE(w.transparent);
    EXPECT_FALSE(w.maximized);
    EXPECT_TRUE(w.visible);
    EXPECT_TRUE(w.decorations);
    EXPECT_FALSE(w.always_on_bottom || w.always_on_top || w.visible_on_all_workspaces);
    EXPECT_FALSE(w.content_protected || w.skip_taskbar);
    EXPECT_FALSE(w.window_classname);
    EXPECT_FALSE(w.theme);
    EXPECT_EQ(w.title_bar_style, TitleBarStyle::Visible);
    EXPECT_FALSE(w.traffic_light_position);
    EXPECT_FALSE(w.hidden_title || w.accept_first_mouse);
    EXPECT_FALSE(w.tabbing_identifier || w.additional_browser_args);
    EXPECT_TRUE(w.shadow);
    EXPECT_FALSE(w.window_effects);
    EXPECT_FALSE(w.incognito);
    EXPECT_FALSE(w.parent || w.proxy_url);
    EXPECT_FALSE(w.zoom_hotkeys_enabled || w.browser_extensions_enabled || w.use_https_scheme);
    EXPECT_FALSE(w.devtools);
    EXPECT_FALSE(w.background_color || w.background_throttling);
    EXPECT_FALSE(w.javascript_disabled);
    EXPECT_TRUE(w.allow_link_preview);
    EXPECT_FALSE(w.disable_input_accessory_view);
    EXPECT_FALSE(w.data_directory || w.data_store_identifier);
    EXPECT_EQ(w.scroll_bar_style, ScrollBarStyle::Default);

    // Even the label may be left out. An empty object reads as the main window, whereas a label
    // given as an empty string is an error in the table below.
    const auto empty = window_from_json("{}");
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(empty->label, "main");
}

// Every key set away from its default. The same record must come from the
// camelCase keys and from their hyphenated aliases.
void every_key_changed(WindowConfig& w) {
    // Works on a default record and is compared as a whole with what the reader returns. A new key
    // therefore has to be added here and in both JSON texts below, with the same value; leaving
    // out one of the three makes a case fail.
    w.label = "w2";
    w.create = false;
    // Built with classify, as the reader's result must match in kind, text and parsed URL alike.
    w.url = WindowUrl::classify("https://example.com/x");
    w.user_agent = "UA/1";
    w.drag_drop_enabled = false;
    w.center = true;
    w.x = 10.5;
    w.y = -20;
    w.width = 1024;
    w.height = 768;
    w.min_width = 320;
    w.min_height = 240;
    w.max_width = 4000;
    w.max_height = 3000;
    // This key takes either a flag or a margin. The margin form is used here, and the flag forms
    // have cases of their own.
    w.prevent_overflow = PhysicalSize{8, 9};
    w.resizable = w.maximizable = w.minimizable = w.closable = false;
    w.title = "T";
    w.fullscreen = true;
    w.focus = w.focusable = false;
    w.transparent = w.maximized = true;
    w.visible = w.decorations = false;
    w.always_on_bottom = w.always_on_top = w.visible_on_all_workspaces = true;
    w.content_protected = w.skip_taskbar = true;
    w.window_classname = "cls";
    w.theme = Theme::Dark;
    w.title_bar_style = TitleBarStyle::Overlay;
    w.traffic_light_position = LogicalPosition{1, 2};
    w.hidden_title = w.accept_first_mouse = true;
    w.tabbing_identifier = "tab";
    w.additional_browser_args = "--a";
    w.shadow = false;
    // The JSON gives this colour as "#01020304", two hex digits for each channel, so the four
    // channels are 1, 2, 3 and 4.
    w.window_effects = WindowEffects{{"mica"}, "active", 4.0, Color{1, 2, 3, 4}};
    w.incognito = true;
    w.parent = "main";
    w.proxy_url = Url::parse("socks5://proxy.local:1080").value();
    w.zoom_hotkeys_enabled = w.browser_extensions_enabled = w.use_https_scheme = true;
    w.devtools = true;
    // The JSON lists only three channels, [1, 2, 3], and the fourth is filled in as 255.
    w.background_color = Color{1, 2, 3, 255};
    w.background_throttling = BackgroundThrottling::Suspend;
    w.javascript_disabled = true;
    w.allow_link_preview = false;
    w.disable_input_accessory_view = true;
    w.data_directory = "/tmp/d";
    // Exactly 16 entries are required. The last one is 255 to cover the top of the byte range.
    w.data_store_identifier = std::array<uint8_t, 16>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 255};
    w.scroll_bar_style = ScrollBarStyle::FluentOverlay;
}

// Enum values have fixed spellings that differ from key to key: "dark" and "suspend" are lower
// case, while "Overlay" starts with a capital.
constexpr std::string_view kEveryKeyCamel = R"({
  "label": "w2", "create": false, "url": "https://example.com/x", "userAgent": "UA/1",
  "dragDropEnabled": false, "center": true, "x": 10.5, "y": -20, "width": 1024, "height": 768,
  "minWidth": 320, "minHeight": 240, "maxWidth": 4000, "maxHeight": 3000,
  "preventOverflow": {"width": 8, "height": 9}, "resizable": false, "maximizable": false,
  "minimizable": false, "closable": false, "title": "T", "fullscreen": true, "focus": false,
  "focusable": false, "transparent": true, "maximized": true, "visible": false,
  "decorations": false, "alwaysOnBottom": true, "alwaysOnTop": true,
  "visibleOnAllWorkspaces": true, "contentProtected": true, "skipTaskbar": true,
  "windowClassname": "cls", "theme": "dark", "titleBarStyle": "Overlay",
  "trafficLightPosition": {"x": 1, "y": 2}, "hiddenTitle": true, "acceptFirstMouse": true,
  "tabbingIdentifier": "tab", "additionalBrowserArgs": "--a", "shadow": false,
  "windowEffects": {"effects": ["mica"], "state": "active", "radius": 4, "color": "#01020304"},
  "incognito": true, "parent": "main", "proxyUrl": "socks5://proxy.local:1080",
  "zoomHotkeysEnabled": true, "browserExtensionsEnabled": true, "useHttpsScheme": true,
  "devtools": true, "backgroundColor": [1, 2, 3], "backgroundThrottling": "suspend",
  "javascriptDisabled": true, "allowLinkPreview": false, "disableInputAccessoryView": true,
  "dataDirectory": "/tmp/d", "dataStoreIdentifier": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,255],
  "scrollBarStyle": "fluentOverlay"
})";

// `windowClassname` stays in camelCase because it has no hyphenated alias; `window-classname` is
// refused as unknown below. Keys of a single word have just one spelling.
constexpr std::string_view kEveryKeyHyphenated = R"({
  "label": "w2", "create": false, "url": "https://example.com/x", "user-agent": "UA/1",
  "drag-drop-enabled": false, "center": true, "x": 10.5, "y": -20, "width": 1024, "height": 768,
  "min-width": 320, "min-height": 240, "max-width": 4000, "max-height": 3000,
  "prevent-overflow": {"width": 8, "height": 9}, "resizable": false, "maximizable": false,
  "minimizable": false, "closable": false, "title": "T", "fullscreen": true, "focus": false,
  "focusable": false, "transparent": true, "maximized": true, "visible": false,
  "decorations": false, "always-on-bottom": true, "always-on-top": true,
  "visible-on-all-workspaces": true, "content-protected": true, "skip-taskbar": true,
  "windowClassname": "cls", "theme": "dark", "title-bar-style": "Overlay",
  "traffic-light-position": {"x": 1, "y": 2}, "hidden-title": true, "accept-first-mouse": true,
  "tabbing-identifier": "tab", "additional-browser-args": "--a", "shadow": false,
  "window-effects": {"effects": ["mica"], "state": "active", "radius": 4, "color": "#01020304"},
  "incognito": true, "parent": "main", "proxy-url": "socks5://proxy.local:1080",
  "zoom-hotkeys-enabled": true, "browser-extensions-enabled": true, "use-https-scheme": true,
  "devtools": true, "background-color": [1, 2, 3], "background-throttling": "suspend",
  "javascript-disabled": true, "allow-link-preview": false, "disable-input-accessory-view": true,
  "data-directory": "/tmp/d", "data-store-identifier": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,255],
  "scroll-bar-style": "fluentOverlay"
})";

// One row for the reader: either a change to apply to the defaults or an error to look for, never
// both.
struct WindowCase {
    std::string_view json;
    std::function<void(WindowConfig&)> expect;  // changes from the defaults; unset for an error case
    std::string_view error = {};                // part of the expected error message
};

// Null stands for "not given" on keys without a default value, such as userAgent or theme, but is
// refused for `create`, which has one. An alias must match in full: the form with underscores is
// accepted for disable_input_accessory_view, a mix of hyphens and underscores is not. Two
// spellings of one key count as giving it twice, and the message names both. Zero-length or
// out-of-range values are refused rather than adjusted, so channel 256 fails instead of becoming
// 255.
const WindowCase kWindowCases[] = {
    {kEveryKeyCamel, every_key_changed},
    {kEveryKeyHyphenated, every_key_changed},
    {R"({"disable_input_accessory_view": true})", [](auto& w) { w.disable_input_accessory_view = true; }},
    // Value forms.
    {R"({"url": "/assets/a.html"})", [](auto& w) { w.url = WindowUrl::classify("/assets/a.html"); }},
    {R"({"url": "vireo://localhost/x"})", [](auto& w) { w.url = WindowUrl::classify("vireo://localhost/x"); }},
    {R"({"preventOverflow": true})", [](auto& w) { w.prevent_overflow = true; }},
    {R"({"prevent-overflow": false})", [](auto& w) { w.prevent_overflow = false; }},
    {R"({"backgroundColor": "#0a0B0c"})",
     [](auto& w) {
         // Hex digits may be in either case: 0a, 0B and 0c are 10, 11 and 12. With six digits the
         // fourth channel becomes 255.
         w.background_color = Color{10, 11, 12, 255};
     }},
    {R"({"backgroundColor": [1, 2, 3, 4]})",
     [](auto& w) {
         // With four numbers the last channel is taken as given, not set to 255.
         w.background_color = Color{1, 2, 3, 4};
     }},
    {R"({"theme": "light", "titleBarStyle": "Transparent", "backgroundThrottling": "throttle"})",
     [](auto& w) {
         // Three enum keys in one row, each with a value that the every-key texts don't use.
         w.theme = Theme::Light;
         w.title_bar_style = TitleBarStyle::Transparent;
         w.background_throttling = BackgroundThrottling::Throttle;
     }},
    {R"({"backgroundThrottling": "disabled", "scrollBarStyle": "default"})",
     [](auto& w) { w.background_throttling = BackgroundThrottling::Disabled; }},
    {R"({"userAgent": null, "x": null, "devtools": null, "theme": null})", [](auto&) {}},
    {R"({"devtools": false, "width": 0.5})",
     [](auto& w) {
         // An explicit false is a change from the default here, so it is not the same as leaving
         // the key out or giving null.
         w.devtools = false;
         // Sizes are not limited to whole numbers; only negative ones are refused.
         w.width = 0.5;
     }},
    {R"({"proxyUrl": "http://Proxy:3128"})", [](auto& w) { w.proxy_url = Url::parse("http://proxy:3128").value(); }},
    // Errors name the key as written.
    {R"({"width": "x"})",
     {},
     R"(invalid value for window key "width": expected a non-negative number, found string "x")"},
    {R"({"height": -1})", {}, R"(window key "height": expected a non-negative number, found number -1)"},
    {R"({"min-width": true})", {}, R"(window key "min-width": expected a non-negative number, found boolean true)"},
    {R"({"x": "1"})", {}, R"(window key "x": expected a number)"},
    {R"({"resizable": "yes"})", {}, R"(window key "resizable": expected true or false, found string "yes")"},
    {R"({"create": null})", {}, R"(window key "create": expected true or false, found null)"},
    {R"({"title": 5})", {}, R"(window key "title": expected a string, found number 5)"},
    {R"({"label": ""})", {}, R"(window key "label": expected a non-empty string)"},
    {R"({"window-classname": "c"})", {}, R"(unknown window key "window-classname")"},
    {R"({"bogus": 1})", {}, R"(unknown window key "bogus")"},
    {R"({"disable-input_accessory-view": true})", {}, R"(unknown window key "disable-input_accessory-view")"},
    {R"({"minWidth": 1, "min-width": 2})", {}, R"(window key "minWidth" given twice (as "min-width" and "minWidth"))"},
    {R"({"width": 1, "width": 2})", {}, R"(key "width" given twice)"},
    {R"({"theme": "Dark"})", {}, R"(window key "theme": expected one of "light", "dark", found string "Dark")"},
    {R"({"titleBarStyle": "visible"})", {}, R"(window key "titleBarStyle": expected one of "Visible")"},
    {R"({"backgroundThrottling": "off"})", {}, R"(window key "backgroundThrottling": expected one of)"},
    {R"({"scroll-bar-style": "overlay"})",
     {},
     R"(window key "scroll-bar-style": expected one of "default", "fluentOverlay")"},
    {R"({"backgroundColor": "#12345"})", {}, R"(window key "backgroundColor": expected a colour)"},
    {R"({"backgroundColor": "#gg0000"})", {}, R"(window key "backgroundColor": expected a colour)"},
    {R"({"backgroundColor": [1, 2]})", {}, R"(window key "backgroundColor": expected a colour)"},
    {R"({"backgroundColor": [256, 0, 0]})",
     {},
     R"(window key "backgroundColor": expected a colour channel 0-255, found number 256)"},
    {R"({"preventOverflow": "yes"})", {}, R"(window key "preventOverflow": expected true, false or a margin)"},
    {R"({"preventOverflow": {"width": -1, "height": 1}})",
     {},
     R"("width": expected a 32-bit unsigned integer, found number -1)"},
    {R"({"preventOverflow": {"width": 1}})", {}, R"(missing "height")"},
    {R"({"preventOverflow": {"width": 1, "height": 1, "depth": 1}})", {}, R"(unknown key "depth")"},
    {R"({"trafficLightPosition": {"x": 1}})", {}, R"(window key "trafficLightPosition": expected a position)"},
    {R"({"windowEffects": {"effects": "mica"}})",
     {},
     R"(window key "windowEffects": "effects": expected an array of strings)"},
    {R"({"dataStoreIdentifier": [1, 2, 3]})", {}, R"(window key "dataStoreIdentifier": expected an array of 16 bytes)"},
    {R"({"dataStoreIdentifier": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,300]})",
     {},
     R"(expected a byte 0-255, found number 300)"},
    {R"({"proxyUrl": "proxy:8080"})", {}, R"(window key "proxyUrl": expected an http:// or socks5:// URL with a host)"},
    {R"({"proxyUrl": "http://pro xy/"})", {}, R"(window key "proxyUrl": invalid character)"},
    {R"({"url": "https:no-host"})", {}, R"(window key "url": URL "https:no-host" has no host)"},
    {R"({"url": ""})", {}, R"(window key "url": expected a URL or an app-local path, found string "")"},
    {R"({"url": 5})", {}, R"(window key "url": expected a URL or an app-local path, found number 5)"},
    {R"({"devtools": "true"})", {}, R"(window key "devtools": expected true or false, found string "true")"},
    {R"(["label"])", {}, "a window description must be a JSON object, found an array"},
    {R"({"label": )", {}, "invalid JSON"},
};

TEST(WindowFromJson, KeysAliasesValueFormsAndErrors) {
    // Each row is read on its own, and the kind of row decides which checks apply.
    for (const auto& c : kWindowCases) {
        // Puts the JSON text into each failure message of this round, which is what tells the rows
        // apart.
        SCOPED_TRACE(std::string(c.json));
        const auto read = window_from_json(c.json);
        // An empty std::function marks an error row. Rows that expect the plain defaults must pass
        // a function that does nothing, as the null row does, or they would land here.
        if (!c.expect) {
            ASSERT_FALSE(read) << "accepted";
            // Only a part of the message has to match, so rows can leave out the common beginning.
            // An empty error text would match anything, so an error row needs one.
            EXPECT_NE(read.error().find(c.error), std::string::npos) << read.error();
            continue;
        }
        ASSERT_TRUE(read) << read.error();
        // A fresh record for each row, so one row's changes can't leak into the next.
        WindowConfig expected;
        c.expect(expected);
        // Whole records are compared, so a key that is read correctly but also disturbs another
        // field fails too. The failure doesn't show which field differs.
        EXPECT_TRUE(*read == expected);
    }
}

// An address as written, the kind it falls into and the text that is kept for it.
struct ClassifyCase {
    std::string_view text;
    WindowUrl::Kind kind;
    std::string_view stored;  // the text the description keeps
};

TEST(WindowUrl, Classify) {
    using K = WindowUrl::Kind;
    const ClassifyCase cases[] = {
        {"index.html", K::App, "index.html"},
        {"/assets/x.js", K::App, "/assets/x.js"},
        {"sub/page.html?x=1", K::App, "sub/page.html?x=1"},
        {R"(C:\app\index.html)", K::App, R"(C:\app\index.html)"},
        {"C:/app/index.html", K::App, "C:/app/index.html"},
        {"https://app.example", K::External, "https://app.example/"},
        {"HTTP://App.Example:8080/a?b#c", K::External, "http://app.example:8080/a?b#c"},
        {"vireo://localhost/index.html", K::CustomScheme, "vireo://localhost/index.html"},
        {"mailto:a@b.example", K::CustomScheme, "mailto:a@b.example"},
        {"about:blank", K::CustomScheme, "about:blank"},
        {"https:no-host", K::App, "https:no-host"},
    };
    // A table row is checked in full even when one of its expectations fails, since EXPECT doesn't
    // stop the test.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const auto url = WindowUrl::classify(c.text);
        EXPECT_EQ(url.kind, c.kind);
        EXPECT_EQ(url.text, c.stored);
        // The parsed URL is present for External and CustomScheme and absent for App, so code must
        // look at it before use.
        EXPECT_EQ(url.url.has_value(), c.kind != K::App);
        if (url.url) {
            // Both copies of the text must agree, or the window would show one address and load
            // another.
            EXPECT_EQ(url.url->text, c.stored);
        }
    }
}

// Expected parts of one parsed URL. The port is the one written in the text, apart from the
// scheme's usual port in default_port, and both are empty when there is none.
struct UrlCase {
    std::string_view text;
    std::string_view scheme, userinfo, host;
    std::optional<uint16_t> port;
    // `normalised` is the text rebuilt from the parts, and `origin` is scheme, host and a port
    // that isn't the default, or "null" without a host.
    std::string_view path, query, fragment, normalised, origin;
    std::optional<uint16_t> default_port;
};

TEST(Url, ParsesAndNormalises) {
    const UrlCase cases[] = {
        {"https://a.b", "https", "", "a.b", {}, "/", "", "", "https://a.b/", "https://a.b", 443},
        {"HTTPS://User:Pw@Example.COM:8443/P?q=1#F", "https", "User:Pw", "example.com", 8443, "/P", "q=1", "F",
         "https://User:Pw@example.com:8443/P?q=1#F", "https://example.com:8443", 443},
        {"http://[::1]:8080/x", "http", "", "[::1]", 8080, "/x", "", "", "http://[::1]:8080/x", "http://[::1]:8080",
         80},
        {"http://[FE80::1]", "http", "", "[fe80::1]", {}, "/", "", "", "http://[fe80::1]/", "http://[fe80::1]", 80},
        {"https://a.b:443/", "https", "", "a.b", 443, "/", "", "", "https://a.b:443/", "https://a.b", 443},
        {"http://h:0080/", "http", "", "h", 80, "/", "", "", "http://h:80/", "http://h", 80},
        {"http://h:/", "http", "", "h", {}, "/", "", "", "http://h/", "http://h", 80},
        {"http://h:65535", "http", "", "h", 65535, "/", "", "", "http://h:65535/", "http://h:65535", 80},
        {"ws://h:80", "ws", "", "h", 80, "/", "", "", "ws://h:80/", "ws://h", 80},
        {"wss://h/s", "wss", "", "h", {}, "/s", "", "", "wss://h/s", "wss://h", 443},
        {"ftp://h/f", "ftp", "", "h", {}, "/f", "", "", "ftp://h/f", "ftp://h", 21},
        {"https://a.b/%20x?", "https", "", "a.b", {}, "/%20x", "", "", "https://a.b/%20x", "https://a.b", 443},
        {"vireo://localhost", "vireo", "", "localhost", {}, "", "", "", "vireo://localhost", "vireo://localhost", {}},
        {"mailto:someone@example.com",
         "mailto",
         "",
         "",
         {},
         "someone@example.com",
         "",
         "",
         "mailto:someone@example.com",
         "null",
         {}},
        {"file:///etc/x", "file", "", "", {}, "/etc/x", "", "", "file:///etc/x", "null", {}},
        {"Web+App-1.x:thing", "web+app-1.x", "", "", {}, "thing", "", "", "web+app-1.x:thing", "null", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const auto url = Url::parse(c.text);
        // The parts below are read through the result, so a failed parse has to stop the test
        // here.
        ASSERT_TRUE(url) << url.error();
        EXPECT_EQ(url->scheme, c.scheme);
        EXPECT_EQ(url->userinfo, c.userinfo);
        EXPECT_EQ(url->host, c.host);
        // Optionals are compared, so a port written as 443 differs from no port at all, even
        // though both give the same origin.
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->path, c.path);
        EXPECT_EQ(url->query, c.query);
        EXPECT_EQ(url->fragment, c.fragment);
        EXPECT_EQ(url->text, c.normalised);
        EXPECT_EQ(url->origin(), c.origin);
        EXPECT_EQ(url->default_port(), c.default_port);
        // The normalised text reads back as the same URL.
        const auto again = Url::parse(url->text);
        ASSERT_TRUE(again) << again.error();
        EXPECT_TRUE(*again == *url);
    }
}

TEST(Url, RejectsMalformed) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "no scheme"},
        {"index.html", "no scheme"},
        {"/x", "no scheme"},
        {":x", "invalid URL scheme"},
        {"1http://a", "invalid URL scheme"},
        {"ht tp://a", "invalid URL scheme"},
        {"https://a b/", "invalid character byte 0x20 in the host"},
        {"https://a.b/<x>", "invalid character '<' in the path"},
        {R"(https://a.b/\x)", R"(invalid character '\' in the path)"},
        {"https://a.b/?q=\"", "invalid character '\"' in the query"},
        {"https://a.b/#\x01", "invalid character byte 0x01 in the fragment"},
        {"https://a.b/\xc3\xa9", "invalid character byte 0xC3 in the path"},
        {"https://a.b/%zz", "incomplete percent escape in the path"},
        {"https://a.b/%4", "incomplete percent escape in the path"},
        {"http://h:65536/", "port out of range"},
        {"http://h:99999999999/", "port out of range"},
        {"http://h:8a/", "invalid port"},
        {"http://[::1/", "unterminated IPv6 address"},
        {"http://[zz::]/", "invalid character 'z' in the IPv6 address"},
        {"http://[1234]/", "invalid IPv6 address"},
        {"http://[::1]x/", "invalid text after the IPv6 address"},
        {"https:///x", "has no host"},
        {"https:a.b", "has no host"},
        {"http://us er@h/", "invalid character byte 0x20 in the user information"},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(std::string(text));
        const auto url = Url::parse(text);
        // The streamed text is evaluated only if the check fails, which is when there is a URL to
        // show.
        ASSERT_FALSE(url) << "accepted as " << url->text;
        // The expected text is only a part of the message, which may carry more around it.
        EXPECT_NE(url.error().find(error), std::string::npos) << url.error();
    }
}

TEST(SemVer, ParsesAndWritesBack) {
    // The version split into its numbers and the two optional labels, which are empty when the
    // text has none.
    struct Case {
        std::string_view text;
        uint64_t major, minor, patch;
        std::string_view pre, build;
    };
    // A label after the hyphen may not contain a number with a leading zero, but `0a` and `01a`
    // have letters and are fine. After the plus sign `001` is allowed. A hyphen inside a label
    // belongs to it, so `1.2.3+001.x-y` has a build label and no pre-release one. The largest
    // 64-bit number is still accepted.
    const Case cases[] = {
        {"1.0.0", 1, 0, 0, "", ""},
        {"0.10.2-alpha.1+build.5", 0, 10, 2, "alpha.1", "build.5"},
        {"1.2.3-0.rc-1", 1, 2, 3, "0.rc-1", ""},
        {"1.2.3-0a.01a", 1, 2, 3, "0a.01a", ""},
        {"1.2.3+001.x-y", 1, 2, 3, "", "001.x-y"},
        {"18446744073709551615.0.0", UINT64_MAX, 0, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const auto v = SemVer::parse(c.text);
        ASSERT_TRUE(v) << v.error();
        EXPECT_EQ(v->major, c.major);
        EXPECT_EQ(v->minor, c.minor);
        EXPECT_EQ(v->patch, c.patch);
        EXPECT_EQ(v->pre, c.pre);
        EXPECT_EQ(v->build, c.build);
        // Writing gives back the exact input, since nothing in a valid version is normalised.
        EXPECT_EQ(v->to_string(), c.text);
    }

    // Too few or too many numbers, leading zeros, signs, spaces and empty or ill-formed labels are
    // all refused. The last entry is one more than the largest 64-bit number and must be an error,
    // not wrap around to 0.
    const std::string_view bad[] = {
        "",         "1",          "1.0",       "1.0.0.0",  "01.0.0", "1.00.0",
        "1.0.01",   "-1.0.0",     "a.b.c",     "1.0.0 ",   "1.0.0-", "1.0.0+",
        "1.0.0-01", "1.0.0-a..b", "1.0.0-a_b", "1.0.0+b@", "1..0",   "18446744073709551616.0.0",
    };
    // EXPECT is used throughout, so one wrongly accepted text doesn't hide the others.
    for (auto text : bad) {
        const auto v = SemVer::parse(text);
        EXPECT_FALSE(v) << '"' << text << "\" read as " << v->to_string();
        // The error may be read only when parsing failed, and the check above doesn't end the
        // round if it succeeded.
        if (!v) {
            EXPECT_NE(v.error().find("invalid version"), std::string::npos) << v.error();
        }
    }
}

}  // namespace
}  // namespace vireo
