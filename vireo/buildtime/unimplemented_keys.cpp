// The keys no backend implements: no GTK, Windows or run-time core code reads
// their members. A key one backend implements is not listed. When a backend
// starts reading one of these members, drop its row.
//
// Only keys that ask the running program for something are checked. "$schema",
// "mainBinaryName", "build", "packaging" and "package" describe the build, and
// "extensions" is read by command groups through vireo::Context::config().
#include "buildtime/unimplemented_keys.hpp"

#include <variant>

namespace vireo::buildtime {
namespace {

using vireo::AppConfig;
using vireo::WindowConfig;

// The member holds something other than what a description leaving it out gets.
template <auto Member>
bool differs(const WindowConfig& w) {
    static const WindowConfig kDefault;
    return !(w.*Member == kDefault.*Member);
}

struct WindowKey {
    std::string_view name;
    bool (*set)(const WindowConfig&);
};

// GTK alone implements focusable, visibleOnAllWorkspaces, theme, transparent
// and incognito; Windows alone maximizable, minimizable, windowClassname and
// additionalBrowserArgs. Those are implemented, so not here.
constexpr WindowKey kWindowKeys[] = {
    // `false` asks for no margin, which is what leaving it out gives.
    {"preventOverflow",
     [](const WindowConfig& w) { return w.prevent_overflow && *w.prevent_overflow != vireo::PreventOverflow{false}; }},
    {"contentProtected", differs<&WindowConfig::content_protected>},
    {"titleBarStyle", differs<&WindowConfig::title_bar_style>},
    {"trafficLightPosition", differs<&WindowConfig::traffic_light_position>},
    {"hiddenTitle", differs<&WindowConfig::hidden_title>},
    {"acceptFirstMouse", differs<&WindowConfig::accept_first_mouse>},
    {"tabbingIdentifier", differs<&WindowConfig::tabbing_identifier>},
    {"shadow", differs<&WindowConfig::shadow>},
    {"windowEffects", differs<&WindowConfig::window_effects>},
    {"parent", differs<&WindowConfig::parent>},
    {"browserExtensionsEnabled", differs<&WindowConfig::browser_extensions_enabled>},
    {"backgroundThrottling", differs<&WindowConfig::background_throttling>},
    {"allowLinkPreview", differs<&WindowConfig::allow_link_preview>},
    {"disableInputAccessoryView", differs<&WindowConfig::disable_input_accessory_view>},
    {"dataStoreIdentifier", differs<&WindowConfig::data_store_identifier>},
    {"scrollBarStyle", differs<&WindowConfig::scroll_bar_style>},
};

struct AppKey {
    std::string_view path;
    bool (*set)(const AppConfig&);
};

// Of the security keys, the asset scheme applies "csp" and "headers" only.
constexpr AppKey kAppKeys[] = {
    {"app.security.devCsp", [](const AppConfig& a) { return a.security.dev_csp.has_value(); }},
    {"app.security.freezePrototype", [](const AppConfig& a) { return a.security.freeze_prototype; }},
    // An empty list of directives exempts none, as `false` does.
    {"app.security.disablePolicyRewrite",
     [](const AppConfig& a) {
         const auto& rewrite = a.security.disable_policy_rewrite;
         const bool* flag = std::get_if<bool>(&rewrite);
         return flag ? *flag : !std::get<std::vector<std::string>>(rewrite).empty();
     }},
    {"app.security.fileAccess.enable", [](const AppConfig& a) { return a.security.file_access.enable; }},
    {"app.security.fileAccess.scope", [](const AppConfig& a) { return !a.security.file_access.scope.empty(); }},
    {"app.security.pattern", [](const AppConfig& a) { return a.security.isolation_dir.has_value(); }},
    {"app.security.capabilities", [](const AppConfig& a) { return !a.security.capabilities.empty(); }},
    {"app.trayIcon", [](const AppConfig& a) { return a.tray_icon.has_value(); }},
    {"app.globalScriptApi", [](const AppConfig& a) { return a.global_script_api; }},
    {"app.macosPrivateApi", [](const AppConfig& a) { return a.macos_private_api_use; }},
    {"app.registerLinuxAppId", [](const AppConfig& a) { return a.register_linux_app_id; }},
};

}  // namespace

std::vector<std::string> unimplemented_warnings(const vireo::Config& config, std::string_view source) {
    std::vector<std::string> out;
    auto warn = [&](std::string_view path) {
        out.push_back("vireo-gen-config: warning: " + std::string(source) + ": " + std::string(path) +
                      " is set, but no backend implements it; it is ignored");
    };
    const auto& windows = config.app.windows;
    for (size_t i = 0; i < windows.size(); ++i) {
        for (const auto& key : kWindowKeys)
            if (key.set(windows[i])) warn("app.windows[" + std::to_string(i) + "]." + std::string(key.name));
    }
    for (const auto& key : kAppKeys)
        if (key.set(config.app)) warn(key.path);
    return out;
}

}  // namespace vireo::buildtime
