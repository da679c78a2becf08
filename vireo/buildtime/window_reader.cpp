// Reading one window description from JSON.
//
// Keys are the record's camelCase names. Every multi-word key except
// `windowClassname` is also accepted in hyphenated lower-case form
// (`minWidth` / `min-width`), and `disableInputAccessoryView` also as
// `disable_input_accessory_view`. The reader runs at build time, so it is
// strict: an unknown key, a key given twice (literally or through an alias),
// or a value of the wrong type or range is an error naming the key as written.
// `null` stands for "not set" on the optional keys only.
//
// Value forms: `theme` "light" | "dark"; `titleBarStyle` "Visible" |
// "Transparent" | "Overlay"; `backgroundThrottling` "disabled" | "suspend" |
// "throttle"; `scrollBarStyle` "default" | "fluentOverlay"; `backgroundColor`
// "#rrggbb", "#rrggbbaa" or [r, g, b] / [r, g, b, a] (0-255);
// `preventOverflow` a flag or {"width", "height"} (32-bit unsigned);
// `trafficLightPosition` {"x", "y"}; `windowEffects` {"effects": [names],
// "state", "radius", "color"}; `dataStoreIdentifier` an array of 16 bytes;
// `proxyUrl` an absolute http or socks5 URL with a host; `url` a URL or an
// app-local path (see WindowUrl::classify); positions and sizes numbers,
// sizes not negative.
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "buildtime/window_reader.hpp"

#include "buildtime/json_reader.hpp"

namespace vireo {
namespace {

using Json = nlohmann::json;

// Turns the JSON text of one window description into a WindowConfig, stopping at the first error.
// The text is parsed strictly, then each key is looked up in a table of accepted spellings that
// leads to a row of kKeys, whose function reads the value and stores it in one member. Those
// functions come from two templates that pair a member with a value reader, one of them letting
// null clear the member. Value readers check type and range before converting, and mostly report a
// mismatch through the helper here, which says what was wanted and what was found.
Error expected(std::string_view what, const Json& found) {
    return fail("expected " + std::string(what) + ", found " + describe_json(found));
}

Result<bool> read_bool(const Json& v) {
    if (!v.is_boolean()) return expected("true or false", v);
    return v.get<bool>();
}

// Accepts integers as well as fractions, and negative values too, which is why x and y use it
// rather than read_size.
Result<double> read_number(const Json& v) {
    if (!v.is_number()) return expected("a number", v);
    return v.get<double>();
}

Result<double> read_size(const Json& v) {
    // The type test must come first, since get<double> throws on a value that is not a number or
    // boolean. Zero passes.
    if (!v.is_number() || v.get<double>() < 0) return expected("a non-negative number", v);
    return v.get<double>();
}

// Reads a whole number from 0 to max, where `what` is the wording for the error. The callers pass
// limits of at most 32 bits, which a double holds exactly, so the comparison in the floating-point
// branch loses nothing.
Result<uint64_t> read_uint(const Json& v, uint64_t max, std::string_view what) {
    // The parser stores a non-negative integer as unsigned and a negative one as signed, so -1
    // matches neither branch and ends in the error.
    if (v.is_number_unsigned() && v.get<uint64_t>() <= max) return v.get<uint64_t>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // A number written with a point or exponent is accepted when it is whole: 255.0 and 1e2
        // pass, 254.5 does not. The range test comes before the cast because converting an
        // out-of-range double to an integer is undefined.
        if (d >= 0 && d <= static_cast<double>(max) && std::floor(d) == d) return static_cast<uint64_t>(d);
    }
    return expected(what, v);
}

Result<std::string> read_string(const Json& v) {
    if (!v.is_string()) return expected("a string", v);
    return v.get<std::string>();
}

// Refuses the empty string, unlike read_string; both a window's own label and the name of its
// parent go through here.
Result<std::string> read_label(const Json& v) {
    if (!v.is_string() || v.get_ref<const std::string&>().empty()) return expected("a non-empty string", v);
    return v.get<std::string>();
}

// Checks that `v` is an object whose keys are all among `keys`.
Result<void> check_object(const Json& v, std::initializer_list<std::string_view> keys, std::string_view what) {
    if (!v.is_object()) return expected(what, v);
    // Only the key names are checked. An empty object passes, so a caller that needs a member must
    // test for it and check its type itself.
    for (const auto& [key, value] : v.items()) {
        bool known = false;
        for (auto k : keys) known = known || k == key;
        if (!known) return fail("unknown key \"" + key + "\" in " + std::string(what));
    }
    return {};
}

// Matches the string exactly, case included, and gathers the names passed over as it goes. A theme
// of "Dark" therefore fails with: expected one of "light", "dark", found string "Dark". A value
// that is not a string matches no name and gets the same message.
template <class E>
Result<E> read_enum(const Json& v, std::initializer_list<std::pair<std::string_view, E>> names) {
    std::string choices;
    for (const auto& [name, value] : names) {
        if (v.is_string() && v.get_ref<const std::string&>() == name) return value;
        choices += (choices.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    }
    return expected("one of " + choices, v);
}

Result<Theme> read_theme(const Json& v) {
    return read_enum<Theme>(v, {{"light", Theme::Light}, {"dark", Theme::Dark}});
}

Result<TitleBarStyle> read_title_bar_style(const Json& v) {
    return read_enum<TitleBarStyle>(v, {{"Visible", TitleBarStyle::Visible},
                                        {"Transparent", TitleBarStyle::Transparent},
                                        {"Overlay", TitleBarStyle::Overlay}});
}

Result<BackgroundThrottling> read_throttling(const Json& v) {
    return read_enum<BackgroundThrottling>(v, {{"disabled", BackgroundThrottling::Disabled},
                                               {"suspend", BackgroundThrottling::Suspend},
                                               {"throttle", BackgroundThrottling::Throttle}});
}

Result<ScrollBarStyle> read_scroll_bar_style(const Json& v) {
    return read_enum<ScrollBarStyle>(
        v, {{"default", ScrollBarStyle::Default}, {"fluentOverlay", ScrollBarStyle::FluentOverlay}});
}

Result<WindowUrl> read_url(const Json& v) {
    if (!v.is_string() || v.get_ref<const std::string&>().empty()) return expected("a URL or an app-local path", v);
    const auto& text = v.get_ref<const std::string&>();
    // A text that starts like a URL ("name:" with a scheme name longer than a
    // drive letter) must be a valid one rather than quietly become a path.
    const auto colon = text.find(':');
    if (colon != std::string::npos && colon > 1 && is_url_scheme(std::string_view(text).substr(0, colon))) {
        if (auto url = Url::parse(text); !url) return fail(url.error());
    }
    return WindowUrl::classify(text);
}

Result<Url> read_proxy(const Json& v) {
    if (!v.is_string()) return expected("an http:// or socks5:// URL", v);
    auto url = Url::parse(v.get_ref<const std::string&>());
    if (!url) return fail(url.error());
    // Parsing alone is not enough, as a well-formed URL may have another scheme or no host.
    if ((url->scheme != "http" && url->scheme != "socks5") || url->host.empty())
        return expected("an http:// or socks5:// URL with a host", v);
    return url;
}

Result<LogicalPosition> read_position(const Json& v) {
    static constexpr std::string_view kWhat = "a position {\"x\": number, \"y\": number}";
    if (auto ok = check_object(v, {"x", "y"}, kWhat); !ok) return fail(ok.error());
    // Presence is tested before indexing because operator[] on a const object is undefined for a
    // missing key. Both coordinates are required, and a null one fails the number test.
    if (!v.contains("x") || !v.contains("y") || !v["x"].is_number() || !v["y"].is_number()) return expected(kWhat, v);
    return LogicalPosition{v["x"].get<double>(), v["y"].get<double>()};
}

// A boolean becomes the flag form, and anything else must be an object giving both margins. Null
// does not reach this reader from the key table, since optional handles it first.
Result<PreventOverflow> read_prevent_overflow(const Json& v) {
    if (v.is_boolean()) return PreventOverflow{v.get<bool>()};
    static constexpr std::string_view kWhat = "true, false or a margin {\"width\", \"height\"}";
    if (auto ok = check_object(v, {"width", "height"}, kWhat); !ok) return fail(ok.error());
    PhysicalSize margin;
    // Each name is paired with a pointer to the field it fills, so both sides share one set of
    // checks and the error names the side at fault.
    for (auto [name, field] : {std::pair{"width", &margin.width}, std::pair{"height", &margin.height}}) {
        if (!v.contains(name)) return fail(std::string("missing \"") + name + "\" in the margin");
        auto n = read_uint(v[name], std::numeric_limits<uint32_t>::max(), "a 32-bit unsigned integer");
        // The limit passed to read_uint makes the narrowing cast below lossless.
        if (!n) return fail(std::string("\"") + name + "\": " + n.error());
        *field = static_cast<uint32_t>(*n);
    }
    return PreventOverflow{margin};
}

// Gives 0 to 15 for a hex digit of either case and -1 for any other character, which the caller
// must test before combining digits.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Result<Color> read_color(const Json& v) {
    static constexpr std::string_view kWhat = "a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)]";
    // Alpha starts at 255, so the forms without it give an opaque colour.
    uint8_t channels[4] = {0, 0, 0, 255};
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        // The length test guards s[0] against an empty string, and an odd length means that every
        // digit has its partner in the loop below.
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return expected(kWhat, v);
        for (size_t i = 1; i < s.size(); i += 2) {
            const int hi = hex_value(s[i]), lo = hex_value(s[i + 1]);
            if (hi < 0 || lo < 0) return expected(kWhat, v);
            // i runs over 1, 3, 5 and, in the long form, 7, so i / 2 gives channels 0 to 3. For
            // "#ff8000" the pair at 3 is "80", 8 * 16 + 0 = 128, and the colour is 255, 128, 0,
            // 255.
            channels[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
        }
    } else if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        for (size_t i = 0; i < v.size(); ++i) {
            auto n = read_uint(v[i], 255, "a colour channel 0-255");
            if (!n) return fail(n.error());
            channels[i] = static_cast<uint8_t>(*n);
        }
    } else {
        return expected(kWhat, v);
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

// Every member may be left out, and an empty object gives a default WindowEffects. Errors are
// prefixed with the member's name, as the caller adds only the name of the window key.
Result<WindowEffects> read_effects(const Json& v) {
    static constexpr std::string_view kWhat = "an object {\"effects\", \"state\", \"radius\", \"color\"}";
    if (auto ok = check_object(v, {"effects", "state", "radius", "color"}, kWhat); !ok) return fail(ok.error());
    WindowEffects out;
    // Unlike the three members below, "effects" may not be null: it fails the array test. The
    // names are kept as written, in order and with any repeats, without being checked against a
    // list.
    if (v.contains("effects")) {
        if (!v["effects"].is_array())
            return fail("\"effects\": " + expected("an array of strings", v["effects"]).message);
        for (const auto& e : v["effects"]) {
            if (!e.is_string()) return fail("\"effects\": " + expected("a string", e).message);
            out.effects.push_back(e.get<std::string>());
        }
    }
    // Null counts as left out here, so the member keeps its default.
    if (v.contains("state") && !v["state"].is_null()) {
        auto s = read_string(v["state"]);
        if (!s) return fail("\"state\": " + s.error());
        out.state = *s;
    }
    if (v.contains("radius") && !v["radius"].is_null()) {
        auto r = read_size(v["radius"]);
        if (!r) return fail("\"radius\": " + r.error());
        out.radius = *r;
    }
    if (v.contains("color") && !v["color"].is_null()) {
        auto c = read_color(v["color"]);
        if (!c) return fail("\"color\": " + c.error());
        out.color = *c;
    }
    return out;
}

Result<std::array<uint8_t, 16>> read_store_id(const Json& v) {
    static constexpr std::string_view kWhat = "an array of 16 bytes";
    // The length must be exact, which also keeps the fixed loop below within the array.
    if (!v.is_array() || v.size() != 16) return expected(kWhat, v);
    std::array<uint8_t, 16> id{};
    for (size_t i = 0; i < 16; ++i) {
        auto n = read_uint(v[i], 255, "a byte 0-255");
        if (!n) return fail(n.error());
        id[i] = static_cast<uint8_t>(*n);
    }
    return id;
}

using Reader = Result<void> (*)(const Json&, WindowConfig&);

// Member and Read are template arguments, so each pairing is a plain function with the Reader
// signature and can sit in a constexpr table. The member is written only after a successful read.
// Null gets no special treatment and is refused by the value reader.
template <auto Member, auto Read>
Result<void> field(const Json& v, WindowConfig& w) {
    auto value = Read(v);
    if (!value) return fail(value.error());
    w.*Member = std::move(value).value();
    return {};
}

// An optional key: null leaves it unset.
template <auto Member, auto Read>
Result<void> optional(const Json& v, WindowConfig& w) {
    // Null has to be caught before Read, which would report it as a wrong type.
    if (v.is_null()) {
        (w.*Member).reset();
        return {};
    }
    return field<Member, Read>(v, w);
}

// One row per window key: the camelCase name and the function that reads its value into the
// record.
struct Key {
    std::string_view name;
    Reader read;
};

using W = WindowConfig;
// Adding a key takes a row here, and its hyphenated spelling follows by itself. Use optional only
// for members that can be reset, and field for the rest. The rows have static storage, so the
// pointers to them held in the spelling table stay valid, and a row's address serves as the
// identity of its key.
constexpr Key kKeys[] = {
    {"label", field<&W::label, read_label>},
    {"create", field<&W::create, read_bool>},
    {"url", field<&W::url, read_url>},
    {"userAgent", optional<&W::user_agent, read_string>},
    {"dragDropEnabled", field<&W::drag_drop_enabled, read_bool>},
    {"center", field<&W::center, read_bool>},
    {"x", optional<&W::x, read_number>},
    {"y", optional<&W::y, read_number>},
    {"width", field<&W::width, read_size>},
    {"height", field<&W::height, read_size>},
    {"minWidth", optional<&W::min_width, read_size>},
    {"minHeight", optional<&W::min_height, read_size>},
    {"maxWidth", optional<&W::max_width, read_size>},
    {"maxHeight", optional<&W::max_height, read_size>},
    {"preventOverflow", optional<&W::prevent_overflow, read_prevent_overflow>},
    {"resizable", field<&W::resizable, read_bool>},
    {"maximizable", field<&W::maximizable, read_bool>},
    {"minimizable", field<&W::minimizable, read_bool>},
    {"closable", field<&W::closable, read_bool>},
    {"title", field<&W::title, read_string>},
    {"fullscreen", field<&W::fullscreen, read_bool>},
    {"focus", field<&W::focus, read_bool>},
    {"focusable", field<&W::focusable, read_bool>},
    {"transparent", field<&W::transparent, read_bool>},
    {"maximized", field<&W::maximized, read_bool>},
    {"visible", field<&W::visible, read_bool>},
    {"decorations", field<&W::decorations, read_bool>},
    {"alwaysOnBottom", field<&W::always_on_bottom, read_bool>},
    {"alwaysOnTop", field<&W::always_on_top, read_bool>},
    {"visibleOnAllWorkspaces", field<&W::visible_on_all_workspaces, read_bool>},
    {"contentProtected", field<&W::content_protected, read_bool>},
    {"skipTaskbar", field<&W::skip_taskbar, read_bool>},
    {"windowClassname", optional<&W::window_classname, read_string>},
    {"theme", optional<&W::theme, read_theme>},
    {"titleBarStyle", field<&W::title_bar_style, read_title_bar_style>},
    {"trafficLightPosition", optional<&W::traffic_light_position, read_position>},
    {"hiddenTitle", field<&W::hidden_title, read_bool>},
    {"acceptFirstMouse", field<&W::accept_first_mouse, read_bool>},
    {"tabbingIdentifier", optional<&W::tabbing_identifier, read_string>},
    {"additionalBrowserArgs", optional<&W::additional_browser_args, read_string>},
    {"shadow", field<&W::shadow, read_bool>},
    {"windowEffects", optional<&W::window_effects, read_effects>},
    {"incognito", field<&W::incognito, read_bool>},
    {"parent", optional<&W::parent, read_label>},
    {"proxyUrl", optional<&W::proxy_url, read_proxy>},
    {"zoomHotkeysEnabled", field<&W::zoom_hotkeys_enabled, read_bool>},
    {"browserExtensionsEnabled", field<&W::browser_extensions_enabled, read_bool>},
    {"useHttpsScheme", field<&W::use_https_scheme, read_bool>},
    {"devtools", optional<&W::devtools, read_bool>},
    {"backgroundColor", optional<&W::background_color, read_color>},
    {"backgroundThrottling", optional<&W::background_throttling, read_throttling>},
    {"javascriptDisabled", field<&W::javascript_disabled, read_bool>},
    {"allowLinkPreview", field<&W::allow_link_preview, read_bool>},
    {"disableInputAccessoryView", field<&W::disable_input_accessory_view, read_bool>},
    {"dataDirectory", optional<&W::data_directory, read_string>},
    {"dataStoreIdentifier", optional<&W::data_store_identifier, read_store_id>},
    {"scrollBarStyle", field<&W::scroll_bar_style, read_scroll_bar_style>},
};

// "minWidth" -> "min-width"; empty for a one-word key.
std::string hyphenated(std::string_view name) {
    std::string out;
    for (char c : name) {
        // Each capital becomes a hyphen and its lower-case letter, so "alwaysOnTop" gives
        // "always-on-top".
        if (c >= 'A' && c <= 'Z') {
            out += '-';
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    // Without a capital the text is unchanged, and the empty result tells spellings() that there
    // is no alias to add.
    return out == name ? std::string{} : out;
}

// Every accepted spelling -> its key.
const std::map<std::string, const Key*, std::less<>>& spellings() {
    // Built once, on the first call, and shared by later ones. Aliases point to the same row as
    // the main name, which is what lets a key given under two spellings be noticed.
    static const auto table = [] {
        std::map<std::string, const Key*, std::less<>> out;
        for (const auto& key : kKeys) {
            out.emplace(std::string(key.name), &key);
            // Skips the alias, so "window-classname" is an unknown key.
            if (key.name == "windowClassname") continue;
            if (auto alias = hyphenated(key.name); !alias.empty()) out.emplace(std::move(alias), &key);
        }
        // The underscore spelling cannot come from hyphenated(), so it is added by hand beside the
        // two regular ones.
        for (const auto& key : kKeys)
            if (key.name == "disableInputAccessoryView") out.emplace("disable_input_accessory_view", &key);
        return out;
    }();
    return table;
}

}  // namespace

// Members whose keys are absent keep the defaults of WindowConfig, so an empty object is accepted.
// On an error the partly filled record is dropped and only the message is returned.
Result<WindowConfig> window_from_json(std::string_view json) {
    auto parsed = parse_json_strict(json);
    if (!parsed) return fail("window description: " + parsed.error());
    const Json& doc = *parsed;
    if (!doc.is_object()) return fail("a window description must be a JSON object, found " + describe_json(doc));

    WindowConfig window;
    std::map<const Key*, std::string> seen;  // key -> spelling used
    // The parser's objects keep their keys sorted, so with several faults the one reported is
    // first by key order, not by place in the text.
    for (const auto& [written, value] : doc.items()) {
        const auto& table = spellings();
        const auto it = table.find(written);
        if (it == table.end()) return fail("unknown window key \"" + written + "\"");
        const Key* key = it->second;
        // Literal repeats were already refused by the parser, so this catches aliases. With both
        // "minWidth" and "min-width" present, the hyphenated one sorts first and is remembered,
        // and "minWidth" then finds the same row taken.
        if (auto [prev, fresh] = seen.emplace(key, written); !fresh)
            return fail("window key \"" + std::string(key->name) + "\" given twice (as \"" + prev->second +
                        "\" and \"" + written + "\")");
        // The error quotes the spelling used in the document, not the row's name, so it can be
        // searched for there.
        if (auto ok = key->read(value, window); !ok)
            return fail("invalid value for window key \"" + written + "\": " + ok.error());
    }
    return window;
}

}  // namespace vireo
