// The Wayland tests' session: a headless sway started for the test binary.
#include "compositor.hpp"

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "process.hpp"

namespace e2e {
namespace fs = std::filesystem;

namespace {

// The compositor's sockets in the runtime folder: wayland-<n> and
// sway-ipc.<uid>.<pid>.sock; empty until it made them.
std::pair<std::string, std::string> sockets_in(const std::string& dir) {
    std::string display, ipc;
    std::error_code ec;
    // With an error code, a folder that cannot be opened gives an empty range instead of an
    // exception, so the caller simply polls again.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // The dot test skips the lock file beside the socket: wayland-1 is taken, wayland-1.lock
        // is not. Only the name is kept here, while the IPC socket is returned with its full path.
        if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos) display = name;
        if (name.rfind("sway-ipc.", 0) == 0) ipc = entry.path().string();
    }
    return {display, ipc};
}

// Searches depth first through tiled and floating children and returns a copy of the first match.
// Requiring app_id keeps out containers that share the title but hold no window.
std::optional<nlohmann::json> find_titled(const nlohmann::json& node, const std::string& title) {
    if (node.value("type", "") == "con" && node.value("name", "") == title && node.contains("app_id")) return node;
    for (const char* list : {"nodes", "floating_nodes"}) {
        if (!node.contains(list)) continue;
        for (const auto& child : node[list])
            if (auto found = find_titled(child, title)) return found;
    }
    return std::nullopt;
}

// Tests a node before its children, so the outermost focused node is returned.
std::optional<nlohmann::json> find_focused(const nlohmann::json& node) {
    if (node.value("focused", false)) return node;
    for (const char* list : {"nodes", "floating_nodes"}) {
        if (!node.contains(list)) continue;
        for (const auto& child : node[list])
            if (auto found = find_focused(child)) return found;
    }
    return std::nullopt;
}

}  // namespace

CompositorEnvironment::CompositorEnvironment() = default;
CompositorEnvironment::~CompositorEnvironment() = default;

// The order matters: folder and configuration, then sway, then its sockets, then the variables
// that clients read, then a first IPC answer. A failed ASSERT returns at once, leaving the later
// members empty, which TearDown allows for.
void CompositorEnvironment::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "vireo-wayland-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the member is set only once the folder
    // exists.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "cannot make the compositor's runtime folder";
    runtime_dir_ = pattern;
    // One output the size of the X tests' screen; activation requests are
    // granted (sway's default only marks the window urgent); no X server.
    const std::string config = runtime_dir_ + "/sway.conf";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // sway reads it.
    std::ofstream(config) << "xwayland disable\n"
                             "output HEADLESS-1 resolution 1920x1080\n"
                             "focus_on_window_activation focus\n";
    std::vector<std::string> argv{"sway", "--config", config};
    // sway refuses to run as root: as root it runs as nobody, owning its
    // runtime folder, and the tests (root) still reach its sockets.
    if (getuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr) << "no user nobody to run the compositor as";
        // mkdtemp makes the folder accessible to its owner only, so nobody could not enter it
        // without this change.
        ASSERT_EQ(chown(runtime_dir_.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        ASSERT_EQ(chown(config.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        // setpriv goes in front of the sway command, switches user and group, drops root's
        // supplementary groups, and then executes sway in its own place.
        argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                                   "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups"});
    }
    // Drops displays inherited from the session that started the tests, so the only one left in
    // this environment is the one set below.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    sway_ = std::make_unique<Process>(argv, std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", runtime_dir_},
                                                                               {"HOME", runtime_dir_},
                                                                               {"WLR_BACKENDS", "headless"},
                                                                               {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                                                               {"WLR_RENDERER", "pixman"}});
    std::pair<std::string, std::string> sockets;
    const bool up = wait_until(
        [&] {
            sockets = sockets_in(runtime_dir_);
            // The two sockets need not appear together, so a pass that finds just one counts as
            // not ready. The last pair read is used below.
            return !sockets.first.empty() && !sockets.second.empty();
        },
        15s, 50ms);
    ASSERT_TRUE(up) << "sway made no Wayland and IPC sockets in " << runtime_dir_
                    << " within 15 s; stderr: " << sway_->stderr_text();
    // The clients keep a runtime folder of their own, as on a desktop, where
    // the shell's instance claim requires one closed to others; an absolute
    // WAYLAND_DISPLAY reaches the compositor's socket from there.
    std::string own = (fs::temp_directory_path() / "vireo-wayland-own-XXXXXX").string();
    ASSERT_NE(mkdtemp(own.data()), nullptr) << "cannot make the clients' runtime folder";
    own_runtime_ = own;
    // Set only after sway was started with the other folder as its own runtime folder.
    setenv("XDG_RUNTIME_DIR", own_runtime_.c_str(), 1);
    // A socket named wayland-1 becomes the runtime folder's path followed by /wayland-1.
    setenv("WAYLAND_DISPLAY", (runtime_dir_ + "/" + sockets.first).c_str(), 1);
    setenv("SWAYSOCK", sockets.second.c_str(), 1);
    setenv("GDK_BACKEND", "wayland", 1);
    // A socket file can exist before anything answers on it. swaymsg finds the compositor through
    // SWAYSOCK, so this check has to follow the lines above.
    const bool answers = wait_until(
        [] {
            return run_capture({"swaymsg", "-t", "get_version"}, 3s).has_value();
        },
        15s, 100ms);
    ASSERT_TRUE(answers) << "sway does not answer on " << sockets.second << "; stderr: " << sway_->stderr_text();
}

void CompositorEnvironment::TearDown() {
    // Releases the process before the folder with its sockets and configuration is removed.
    sway_.reset();
    std::error_code ec;
    // An empty path means SetUp stopped before making that folder. The error code keeps a failed
    // removal from throwing.
    if (!runtime_dir_.empty()) fs::remove_all(runtime_dir_, ec);
    if (!own_runtime_.empty()) fs::remove_all(own_runtime_, ec);
}

bool compositor_command(const std::string& command) { return run_capture({"swaymsg", command}, 5s).has_value(); }

nlohmann::json compositor_tree() {
    auto out = run_capture({"swaymsg", "-r", "-t", "get_tree"}, 5s);
    // A failed command gives null and unreadable output a discarded value; neither is an object,
    // which is what the two functions below test for.
    return out ? nlohmann::json::parse(*out, nullptr, false) : nlohmann::json();
}

std::optional<nlohmann::json> compositor_window(const nlohmann::json& tree, const std::string& title) {
    if (!tree.is_object()) return std::nullopt;
    return find_titled(tree, title);
}

// Gives text for failure messages, such as con 'files' for a focused window titled files.
std::string compositor_focus(const nlohmann::json& tree) {
    if (!tree.is_object()) return "no tree";
    auto focused = find_focused(tree);
    if (!focused) return "nothing focused";
    return focused->value("type", "?") + " '" + focused->value("name", "") + "'";
}

std::optional<std::string> activation_token() {
    auto token = run_capture({VIREO_ACTIVATION_TOKEN}, 5s);
    // Empty output counts as no token, so a returned token always has text.
    if (!token || token->empty()) return std::nullopt;
    return token;
}

}  // namespace e2e
