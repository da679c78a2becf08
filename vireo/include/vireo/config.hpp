// The configuration record: who the application is, which windows the shell
// opens and how, how page content is treated, and how the program is
// packaged. Every value is fixed at build time; the record is built once and
// then only read.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vireo/result.hpp"
#include "vireo/url.hpp"

namespace vireo {

// The generic title of a window whose description names none.
inline constexpr std::string_view kDefaultWindowTitle = "Vireo App";

struct LogicalPosition {
    double x = 0;
    double y = 0;
    bool operator==(const LogicalPosition&) const = default;
};

struct PhysicalSize {
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const PhysicalSize&) const = default;
};

struct Color {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Color&) const = default;
};

enum class Theme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class BackgroundThrottling { Disabled, Suspend, Throttle };
enum class ScrollBarStyle { Default, FluentOverlay };

// `preventOverflow`: a flag, or a margin in physical pixels.
using PreventOverflow = std::variant<bool, PhysicalSize>;

struct WindowEffects {
    std::vector<std::string> effects;
    std::optional<std::string> state;
    std::optional<double> radius;
    std::optional<Color> color;
    bool operator==(const WindowEffects&) const = default;
};

// A window's address: an external http(s) URL, a URL under a scheme the
// application registered, or a path inside the app-local origin.
struct WindowUrl {
    enum class Kind { External, CustomScheme, App };
    Kind kind = Kind::App;
    std::string text = "index.html";  // the URL's text, or the app-local path
    std::optional<Url> url;           // parsed form for External and CustomScheme

    // Classifies a configured address: absolute http/https -> External,
    // other absolute URL -> CustomScheme, anything else -> App path. A
    // one-letter scheme is a Windows drive ("C:/x"), so that is a path too.
    // For the URL kinds `text` is the normalised URL.
    static WindowUrl classify(std::string_view text);
    bool operator==(const WindowUrl& o) const { return kind == o.kind && text == o.text; }
};

struct WindowConfig {
    std::string label = "main";
    bool create = true;
    WindowUrl url;
    std::optional<std::string> user_agent;
    bool drag_drop_enabled = true;
    bool center = false;
    std::optional<double> x, y;
    double width = 800;
    double height = 600;
    std::optional<double> min_width, min_height, max_width, max_height;
    std::optional<PreventOverflow> prevent_overflow;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    std::string title{kDefaultWindowTitle};
    bool fullscreen = false;
    bool focus = true;
    bool focusable = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool always_on_bottom = false;
    bool always_on_top = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    std::optional<std::string> window_classname;
    std::optional<Theme> theme;
    TitleBarStyle title_bar_style = TitleBarStyle::Visible;
    std::optional<LogicalPosition> traffic_light_position;
    bool hidden_title = false;
    bool accept_first_mouse = false;
    std::optional<std::string> tabbing_identifier;
    std::optional<std::string> additional_browser_args;
    bool shadow = true;
    std::optional<WindowEffects> window_effects;
    bool incognito = false;
    std::optional<std::string> parent;
    std::optional<Url> proxy_url;
    bool zoom_hotkeys_enabled = false;
    bool browser_extensions_enabled = false;
    bool use_https_scheme = false;
    std::optional<bool> devtools;
    std::optional<Color> background_color;
    std::optional<BackgroundThrottling> background_throttling;
    bool javascript_disabled = false;
    bool allow_link_preview = true;
    bool disable_input_accessory_view = false;
    std::optional<std::string> data_directory;
    std::optional<std::array<uint8_t, 16>> data_store_identifier;
    ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;

    bool operator==(const WindowConfig&) const = default;
};

// A content security policy: one policy text, or directive -> sources.
using Csp = std::variant<std::string, std::map<std::string, std::vector<std::string>>>;

struct SecurityConfig {
    std::optional<Csp> csp;
    std::optional<Csp> dev_csp;
    bool freeze_prototype = false;
    // Either a flag or a list of directive names.
    std::variant<bool, std::vector<std::string>> disable_policy_rewrite = false;
    struct FileAccess {
        bool enable = false;
        std::vector<std::string> scope;
    } file_access;
    // The plain pattern (no isolation frame), or the isolation pattern's directory.
    std::optional<std::string> isolation_dir;
    std::vector<std::string> capabilities;
    // Extra response headers for packaged files, in order.
    std::optional<std::vector<std::pair<std::string, std::string>>> headers;
};

struct TrayIconConfig {
    std::string icon_path;
    std::optional<std::string> id;
    std::optional<std::string> tooltip;
};

struct AppConfig {
    std::vector<WindowConfig> windows;
    SecurityConfig security;
    std::optional<TrayIconConfig> tray_icon;
    bool global_script_api = false;
    bool macos_private_api_use = false;
    bool register_linux_app_id = false;
};

// Where the front-end came from: an address, a directory, or a list of files.
using FrontendLocation = std::variant<Url, std::string, std::vector<std::string>>;

struct BuildConfig {
    std::optional<FrontendLocation> frontend_location;
    std::optional<Url> dev_address;
    std::optional<std::string> dev_setup_command;
    std::optional<std::string> build_setup_command;
    std::optional<std::string> package_setup_command;
    std::vector<std::string> features;
    std::vector<std::string> watched_folders;
};

struct PackagingConfig {
    std::vector<std::string> icon;
};

struct Config {
    std::optional<std::string> product_name;
    std::optional<std::string> version;
    std::string identifier;
    std::optional<std::string> main_binary_name;
    std::optional<std::string> schema_ref;
    AppConfig app;
    BuildConfig build;
    PackagingConfig packaging;
    std::map<std::string, std::string> extensions;  // extension name -> JSON text
};

struct SemVer {
    uint64_t major = 0, minor = 0, patch = 0;
    std::string pre;
    std::string build;
    static Result<SemVer> parse(std::string_view text);
    std::string to_string() const;
    bool operator==(const SemVer&) const = default;
};

struct PackageInfo {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string library_name;
};

}  // namespace vireo
