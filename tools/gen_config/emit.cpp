// The generated code assembles the record from literals. The addresses (the
// window URLs, the proxy, the development address) and the package version
// are kept as text and parsed when the record is assembled: those parses are
// part of building the context, and one that fails ends start-up through
// vireo::fatal. Nothing else is parsed at run time.
#include "emit.hpp"

#include "cpp_literal.hpp"

namespace vireo::buildtime {
namespace {

using vireo::WindowConfig;

std::string url_expr(const vireo::Url& url) { return "parse_url(" + string_literal(url.text) + ")"; }

template <class T, class F>
std::string optional_expr(const std::optional<T>& value, F&& expr) {
    return value ? expr(*value) : "std::nullopt";
}

std::string color_expr(const vireo::Color& c) {
    return "vireo::Color{" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
           std::to_string(c.a) + "}";
}

std::string window_url_expr(const vireo::WindowUrl& url) {
    switch (url.kind) {
    case vireo::WindowUrl::Kind::External:
    case vireo::WindowUrl::Kind::CustomScheme: {
        const char* kind = url.kind == vireo::WindowUrl::Kind::External ? "External" : "CustomScheme";
        return std::string("vireo::WindowUrl{vireo::WindowUrl::Kind::") + kind + ", " + string_expr(url.text) + ", " +
               url_expr(*url.url) + "}";
    }
    case vireo::WindowUrl::Kind::App: break;
    }
    return "vireo::WindowUrl{vireo::WindowUrl::Kind::App, " + string_expr(url.text) + ", std::nullopt}";
}

std::string theme_expr(vireo::Theme t) {
    return t == vireo::Theme::Dark ? "vireo::Theme::Dark" : "vireo::Theme::Light";
}

std::string title_bar_expr(vireo::TitleBarStyle s) {
    switch (s) {
    case vireo::TitleBarStyle::Transparent: return "vireo::TitleBarStyle::Transparent";
    case vireo::TitleBarStyle::Overlay: return "vireo::TitleBarStyle::Overlay";
    case vireo::TitleBarStyle::Visible: break;
    }
    return "vireo::TitleBarStyle::Visible";
}

std::string throttling_expr(vireo::BackgroundThrottling t) {
    switch (t) {
    case vireo::BackgroundThrottling::Suspend: return "vireo::BackgroundThrottling::Suspend";
    case vireo::BackgroundThrottling::Throttle: return "vireo::BackgroundThrottling::Throttle";
    case vireo::BackgroundThrottling::Disabled: break;
    }
    return "vireo::BackgroundThrottling::Disabled";
}

std::string scroll_bar_expr(vireo::ScrollBarStyle s) {
    return s == vireo::ScrollBarStyle::FluentOverlay ? "vireo::ScrollBarStyle::FluentOverlay"
                                                     : "vireo::ScrollBarStyle::Default";
}

std::string prevent_overflow_expr(const vireo::PreventOverflow& p) {
    if (const bool* flag = std::get_if<bool>(&p)) return "vireo::PreventOverflow{" + bool_literal(*flag) + "}";
    const auto& m = std::get<vireo::PhysicalSize>(p);
    return "vireo::PreventOverflow{vireo::PhysicalSize{" + std::to_string(m.width) + "u, " + std::to_string(m.height) +
           "u}}";
}

std::string effects_expr(const vireo::WindowEffects& e) {
    return "vireo::WindowEffects{" + string_vector(e.effects) + ", " + optional_string(e.state) + ", " +
           optional_expr(e.radius, double_literal) + ", " + optional_expr(e.color, color_expr) + "}";
}

std::string store_id_expr(const std::array<uint8_t, 16>& id) {
    std::string out = "std::array<uint8_t, 16>{";
    for (size_t i = 0; i < id.size(); ++i) out += (i ? ", " : "") + std::to_string(id[i]);
    return out + "}";
}

std::string position_expr(const vireo::LogicalPosition& p) {
    return "vireo::LogicalPosition{" + double_literal(p.x) + ", " + double_literal(p.y) + "}";
}

std::string optional_bool(const std::optional<bool>& b) { return optional_expr(b, bool_literal); }
std::string optional_double(const std::optional<double>& d) { return optional_expr(d, double_literal); }

// One function per window. The structured binding names every field of
// WindowConfig, so a field added to the record without being emitted here
// stops this tool from compiling.
std::string emit_window(const WindowConfig& window, size_t index) {
    const auto& [label, create, url, user_agent, drag_drop_enabled, center, x, y, width, height, min_width, min_height,
                 max_width, max_height, prevent_overflow, resizable, maximizable, minimizable, closable, title,
                 fullscreen, focus, focusable, transparent, maximized, visible, decorations, always_on_bottom,
                 always_on_top, visible_on_all_workspaces, content_protected, skip_taskbar, window_classname, theme,
                 title_bar_style, traffic_light_position, hidden_title, accept_first_mouse, tabbing_identifier,
                 additional_browser_args, shadow, window_effects, incognito, parent, proxy_url, zoom_hotkeys_enabled,
                 browser_extensions_enabled, use_https_scheme, devtools, background_color, background_throttling,
                 javascript_disabled, allow_link_preview, disable_input_accessory_view, data_directory,
                 data_store_identifier, scroll_bar_style] = window;

    std::string out = "vireo::WindowConfig window_" + std::to_string(index) + "() {\n    vireo::WindowConfig w;\n";
    auto set = [&](std::string_view field, const std::string& expr) {
        out += "    w." + std::string(field) + " = " + expr + ";\n";
    };
    set("label", string_expr(label));
    set("create", bool_literal(create));
    set("url", window_url_expr(url));
    set("user_agent", optional_string(user_agent));
    set("drag_drop_enabled", bool_literal(drag_drop_enabled));
    set("center", bool_literal(center));
    set("x", optional_double(x));
    set("y", optional_double(y));
    set("width", double_literal(width));
    set("height", double_literal(height));
    set("min_width", optional_double(min_width));
    set("min_height", optional_double(min_height));
    set("max_width", optional_double(max_width));
    set("max_height", optional_double(max_height));
    set("prevent_overflow", optional_expr(prevent_overflow, prevent_overflow_expr));
    set("resizable", bool_literal(resizable));
    set("maximizable", bool_literal(maximizable));
    set("minimizable", bool_literal(minimizable));
    set("closable", bool_literal(closable));
    set("title", string_expr(title));
    set("fullscreen", bool_literal(fullscreen));
    set("focus", bool_literal(focus));
    set("focusable", bool_literal(focusable));
    set("transparent", bool_literal(transparent));
    set("maximized", bool_literal(maximized));
    set("visible", bool_literal(visible));
    set("decorations", bool_literal(decorations));
    set("always_on_bottom", bool_literal(always_on_bottom));
    set("always_on_top", bool_literal(always_on_top));
    set("visible_on_all_workspaces", bool_literal(visible_on_all_workspaces));
    set("content_protected", bool_literal(content_protected));
    set("skip_taskbar", bool_literal(skip_taskbar));
    set("window_classname", optional_string(window_classname));
    set("theme", optional_expr(theme, theme_expr));
    set("title_bar_style", title_bar_expr(title_bar_style));
    set("traffic_light_position", optional_expr(traffic_light_position, position_expr));
    set("hidden_title", bool_literal(hidden_title));
    set("accept_first_mouse", bool_literal(accept_first_mouse));
    set("tabbing_identifier", optional_string(tabbing_identifier));
    set("additional_browser_args", optional_string(additional_browser_args));
    set("shadow", bool_literal(shadow));
    set("window_effects", optional_expr(window_effects, effects_expr));
    set("incognito", bool_literal(incognito));
    set("parent", optional_string(parent));
    set("proxy_url", optional_expr(proxy_url, url_expr));
    set("zoom_hotkeys_enabled", bool_literal(zoom_hotkeys_enabled));
    set("browser_extensions_enabled", bool_literal(browser_extensions_enabled));
    set("use_https_scheme", bool_literal(use_https_scheme));
    set("devtools", optional_bool(devtools));
    set("background_color", optional_expr(background_color, color_expr));
    set("background_throttling", optional_expr(background_throttling, throttling_expr));
    set("javascript_disabled", bool_literal(javascript_disabled));
    set("allow_link_preview", bool_literal(allow_link_preview));
    set("disable_input_accessory_view", bool_literal(disable_input_accessory_view));
    set("data_directory", optional_string(data_directory));
    set("data_store_identifier", optional_expr(data_store_identifier, store_id_expr));
    set("scroll_bar_style", scroll_bar_expr(scroll_bar_style));
    return out + "    return w;\n}\n\n";
}

std::string csp_expr(const vireo::Csp& csp) {
    if (const auto* text = std::get_if<std::string>(&csp)) return "vireo::Csp{" + string_expr(*text) + "}";
    std::string out = "vireo::Csp{std::map<std::string, std::vector<std::string>>{";
    bool first = true;
    for (const auto& [directive, sources] : std::get<1>(csp)) {
        out += (first ? "{" : ", {") + string_expr(directive) + ", " + string_vector(sources) + "}";
        first = false;
    }
    return out + "}}";
}

std::string emit_config(const vireo::Config& c) {
    std::string out = "vireo::Config config() {\n    vireo::Config c;\n";
    auto set = [&](std::string_view field, const std::string& expr) {
        out += "    c." + std::string(field) + " = " + expr + ";\n";
    };
    set("product_name", optional_string(c.product_name));
    set("version", optional_string(c.version));
    set("identifier", string_expr(c.identifier));
    set("main_binary_name", optional_string(c.main_binary_name));
    set("schema_ref", optional_string(c.schema_ref));

    out += "    c.app.windows.reserve(" + std::to_string(c.app.windows.size()) + ");\n";
    for (size_t i = 0; i < c.app.windows.size(); ++i)
        out += "    c.app.windows.push_back(window_" + std::to_string(i) + "());\n";

    const auto& s = c.app.security;
    set("app.security.csp", optional_expr(s.csp, csp_expr));
    set("app.security.dev_csp", optional_expr(s.dev_csp, csp_expr));
    set("app.security.freeze_prototype", bool_literal(s.freeze_prototype));
    if (const bool* flag = std::get_if<bool>(&s.disable_policy_rewrite))
        set("app.security.disable_policy_rewrite", bool_literal(*flag));
    else set("app.security.disable_policy_rewrite", string_vector(std::get<1>(s.disable_policy_rewrite)));
    set("app.security.file_access.enable", bool_literal(s.file_access.enable));
    set("app.security.file_access.scope", string_vector(s.file_access.scope));
    set("app.security.isolation_dir", optional_string(s.isolation_dir));
    set("app.security.capabilities", string_vector(s.capabilities));
    set("app.security.headers", optional_expr(s.headers, [](const auto& headers) {
            std::string list = "std::vector<std::pair<std::string, std::string>>{";
            for (size_t i = 0; i < headers.size(); ++i)
                list += (i ? ", {" : "{") + string_expr(headers[i].first) + ", " + string_expr(headers[i].second) + "}";
            return list + "}";
        }));
    set("app.tray_icon", optional_expr(c.app.tray_icon, [](const vireo::TrayIconConfig& t) {
            return "vireo::TrayIconConfig{" + string_expr(t.icon_path) + ", " + optional_string(t.id) + ", " +
                   optional_string(t.tooltip) + "}";
        }));
    set("app.global_script_api", bool_literal(c.app.global_script_api));
    set("app.macos_private_api_use", bool_literal(c.app.macos_private_api_use));
    set("app.register_linux_app_id", bool_literal(c.app.register_linux_app_id));

    const auto& b = c.build;
    set("build.frontend_location", optional_expr(b.frontend_location, [](const vireo::FrontendLocation& f) {
            if (const auto* url = std::get_if<vireo::Url>(&f)) return "vireo::FrontendLocation{" + url_expr(*url) + "}";
            if (const auto* dir = std::get_if<std::string>(&f))
                return "vireo::FrontendLocation{" + string_expr(*dir) + "}";
            return "vireo::FrontendLocation{" + string_vector(std::get<std::vector<std::string>>(f)) + "}";
        }));
    set("build.dev_address", optional_expr(b.dev_address, url_expr));
    set("build.dev_setup_command", optional_string(b.dev_setup_command));
    set("build.build_setup_command", optional_string(b.build_setup_command));
    set("build.package_setup_command", optional_string(b.package_setup_command));
    set("build.features", string_vector(b.features));
    set("build.watched_folders", string_vector(b.watched_folders));
    set("packaging.icon", string_vector(c.packaging.icon));
    for (const auto& [name, json] : c.extensions)
        out += "    c.extensions.emplace(" + string_expr(name) + ", " + string_expr(json) + ");\n";
    return out + "    return c;\n}\n\n";
}

std::string emit_package(const Document& doc) {
    const auto& p = doc.package;
    return "vireo::PackageInfo package_info() {\n    vireo::PackageInfo p;\n"
           "    p.name = " +
           string_expr(p.name) +
           ";\n"
           "    p.version = parse_version(" +
           string_literal(doc.package_version) +
           ");\n"
           "    p.authors = " +
           string_expr(p.authors) +
           ";\n"
           "    p.description = " +
           string_expr(p.description) +
           ";\n"
           "    p.library_name = " +
           string_expr(p.library_name) +
           ";\n"
           "    return p;\n}\n\n";
}

constexpr std::string_view kPrologue = R"(#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vireo/config.hpp"
#include "vireo/fatal.hpp"

namespace {

// The addresses and the version are parsed as the record is assembled; they
// are constants checked when this file was generated, so a failure here is a
// broken build and ends start-up.
[[maybe_unused]] vireo::Url parse_url(std::string_view text) {
    auto url = vireo::Url::parse(text);
    if (!url) vireo::fatal("compiled configuration: " + url.error());
    return std::move(url).value();
}

[[maybe_unused]] vireo::SemVer parse_version(std::string_view text) {
    auto version = vireo::SemVer::parse(text);
    if (!version) vireo::fatal("compiled package information: " + version.error());
    return std::move(version).value();
}

)";

}  // namespace

std::string emit_cpp(const Document& doc, std::string_view ns, std::string_view source) {
    std::string out = "// Generated by vireo-gen-config from " + std::string(source) + ". Do not edit.\n";
    out += kPrologue;
    for (size_t i = 0; i < doc.config.app.windows.size(); ++i) out += emit_window(doc.config.app.windows[i], i);
    out += "}  // namespace\n\nnamespace " + std::string(ns) + " {\n\n";
    out += emit_config(doc.config);
    out += emit_package(doc);
    out += "}  // namespace " + std::string(ns) + "\n";
    return out;
}

}  // namespace vireo::buildtime
