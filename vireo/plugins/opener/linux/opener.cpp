// Opening targets and showing files on Linux: GIO's default handlers,
// GLib's spawn for named programs, and the freedesktop.org file-manager
// interface over the session bus.
//   https://docs.gtk.org/gio/type_func.AppInfo.launch_default_for_uri.html
//   https://www.freedesktop.org/wiki/Specifications/file-manager-interface/
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "vireo/system.hpp"
#include "opener/linux/glib.hpp"
#include "opener/platform.hpp"
#include "opener/reveal.hpp"

namespace vireo::opener {
namespace {

namespace fs = std::filesystem;

// Long enough for a file manager that the bus starts on demand.
constexpr int kFileManagerTimeoutMs = 5000;

std::string file_uri(const std::string& path) {
    glib::ObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    glib::CharPtr uri(g_file_get_uri(file.get()));
    return uri.get();
}

// A target with a scheme is a URI already; anything else is a path, made a
// file:// URI against the working directory.
std::string uri_of(const std::string& target) {
    if (g_uri_peek_scheme(target.c_str()) != nullptr) return target;
    return file_uri(target);
}

Result<void> launch_default(const std::string& uri) {
    GError* raw = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw)) return {};
    glib::ErrorPtr error(raw);
    return fail(glib::error_text(error.get()));
}

// Starts `program` with `target` as its one argument. Without
// G_SPAWN_DO_NOT_REAP_CHILD GLib reaps the child itself, so nothing waits
// for it and no zombie is left.
Result<void> spawn(const std::string& program, const std::string& target) {
    std::vector<std::string> args{program, target};
    std::vector<gchar*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    GError* raw = nullptr;
    if (g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &raw)) {
        return {};
    }
    glib::ErrorPtr error(raw);
    return fail(glib::error_text(error.get()));
}

enum class Shown { Yes, NoAnswer };

// Calls `method` ("ShowItems" or "ShowFolders") of the file manager on the
// session bus with file:// URIs. A request that times out may still be
// served, so it counts as shown.
Shown ask_file_manager(const char* method, const std::vector<std::string>& uris) {
    GError* raw = nullptr;
    glib::ObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    if (!bus) {
        glib::ErrorPtr error(raw);
        return Shown::NoAnswer;
    }
    std::vector<const gchar*> strv;
    for (const std::string& uri : uris) strv.push_back(uri.c_str());
    strv.push_back(nullptr);
    GVariant* args = g_variant_new("(^ass)", strv.data(), "");
    glib::VariantPtr reply(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs, nullptr, &raw));
    if (reply) return Shown::Yes;
    glib::ErrorPtr error(raw);
    return g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ? Shown::Yes : Shown::NoAnswer;
}

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

class LinuxOpener final : public Opener {
public:
    Result<void> open(std::string_view target_text, std::optional<std::string_view> program) override {
        // GLib takes C strings: a NUL would open something other than what
        // the scope admitted.
        if (has_nul(target_text) || (program && has_nul(*program))) return fail(os::error_text(EINVAL));
        const std::string target(target_text);
        if (program) return spawn(std::string(*program), target);

        // A query that fails means there is no directory to show.
        std::error_code ec;
        if (fs::is_directory(fs::path(target), ec)) {
            fs::path folder = fs::canonical(fs::path(target), ec);
            if (!ec && ask_file_manager("ShowFolders", {file_uri(folder.string())}) == Shown::Yes) return {};
        }
        return launch_default(uri_of(target));
    }

    Result<void> reveal(std::span<const std::string> paths) override {
        auto canonical = canonical_paths(paths);
        if (!canonical) return Error{canonical.error()};
        auto groups = group_by_parent(*canonical);
        if (!groups) return Error{groups.error()};
        for (const FolderGroup& group : *groups) {
            std::vector<std::string> uris;
            for (const fs::path& item : group.items) uris.push_back(file_uri(item.string()));
            if (ask_file_manager("ShowItems", uris) == Shown::Yes) continue;
            // No file manager on the bus: open the folder itself. Showing is
            // best effort, so this failing is not reported either.
            (void)launch_default(file_uri(group.folder.string()));
        }
        return {};
    }
};

}  // namespace

std::unique_ptr<Opener> system_opener() { return std::make_unique<LinuxOpener>(); }

}  // namespace vireo::opener
