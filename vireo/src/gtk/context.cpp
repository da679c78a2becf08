// Web contexts: one per profile folder. Each keeps its storage and cookies in
// its folder, serves the app-local scheme and loads the shell's web-process
// extension, which carries bridge calls with the engine's record of the
// calling document.
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "backend.hpp"
#include "vireo/names.hpp"

namespace vireo::gtk {
namespace {

// The extension sits beside the executable in a build tree, and in the
// library folder of an installed program.
std::string web_extensions_dir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return VIREO_WEBEXT_INSTALL_DIR;
    auto beside = exe.parent_path() / "web-extensions";
    if (std::filesystem::exists(beside / "libvireo-webext.so", ec)) return beside.string();
    auto installed = exe.parent_path() / VIREO_WEBEXT_RELATIVE_DIR;
    if (std::filesystem::exists(installed / "libvireo-webext.so", ec)) return installed.lexically_normal().string();
    return VIREO_WEBEXT_INSTALL_DIR;
}

ObjectPtr<WebKitWebsiteDataManager> data_manager(const std::string& data_dir) {
    if (data_dir.empty()) return adopt(webkit_website_data_manager_new_ephemeral());
    std::string cache_dir = data_dir + "/cache";
    return adopt(webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory",
                                                 cache_dir.c_str(), nullptr));
}

}  // namespace

Result<ObjectPtr<WebKitWebContext>> create_web_context(Backend& backend, const std::string& data_dir,
                                                       const WindowConfig& config) {
    if (!data_dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(data_dir, ec);
        if (ec) return fail("cannot create the data folder " + data_dir + ": " + ec.message());
    }
    auto manager = data_manager(data_dir);
    if (config.proxy_url) {
        auto proxy = webkit_network_proxy_settings_new(config.proxy_url->text.c_str(), nullptr);
        webkit_website_data_manager_set_network_proxy_settings(manager.get(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
        webkit_network_proxy_settings_free(proxy);
    }
    auto context = adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
    if (!data_dir.empty()) {
        // Without persistent storage, cookies last only as long as the process.
        std::string cookies = data_dir + "/cookies.sqlite";
        webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                                     cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    webkit_web_context_set_web_extensions_directory(context.get(), web_extensions_dir().c_str());

    // Secure and CORS-enabled, but never "local": a local scheme cannot be
    // fetched from http(s) pages at all.
    std::string scheme(kAppScheme);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    register_app_scheme(backend, context.get());
    set_preferred_languages(context.get());
    save_downloads(backend, context.get());
    share_notification_answers(context.get());
    return context;
}

}  // namespace vireo::gtk
