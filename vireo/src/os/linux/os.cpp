// Operating-system services on Linux (POSIX threads, getrandom, glibc).
#include <execinfo.h>
#include <glib.h>
#include <pthread.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/host/os.hpp"
#include "vireo/fatal.hpp"

namespace vireo::os {
namespace {
// Provides threads, random bytes, error texts, call stacks and standard folders through POSIX,
// glibc and GLib. Thread names live in this per-thread string: set_current_thread_name fills it
// and current_thread_name reads it first, so a long name stays whole here though the kernel's copy
// is cut. run_on_new_thread names the new thread from inside, before the caller's function runs.
// Thread and folder failures return as a Result, while a failing random source goes to fatal.
thread_local std::string t_name;
}

uint64_t current_thread_id() { return static_cast<uint64_t>(gettid()); }

std::string current_thread_name() {
    // An empty name counts as unset and falls through to the kernel's name.
    if (!t_name.empty()) return t_name;
    // Room for the kernel's 15 characters and the closing zero; pthread_getname_np refuses a
    // shorter buffer.
    char buf[16] = {};
    if (pthread_getname_np(pthread_self(), buf, sizeof buf) == 0) return buf;
    return "<unnamed>";
}

void set_current_thread_name(std::string_view name, bool system) {
    t_name = std::string(name);
    // The kernel keeps 15 characters.
    if (system) pthread_setname_np(pthread_self(), std::string(name.substr(0, 15)).c_str());
}

// Blocks until `fn` has returned, so `fn` may refer to the caller's locals.
Result<void> run_on_new_thread(size_t stack_size, std::string_view name, std::function<void()> fn) {
    struct Start {
        std::string name;
        std::function<void()> fn;
    };
    pthread_attr_t attr;
    if (int rc = pthread_attr_init(&attr); rc != 0) return fail(error_text(rc));
    std::unique_ptr<pthread_attr_t, int (*)(pthread_attr_t*)> attr_guard(&attr, pthread_attr_destroy);
    // Set explicitly, so neither RLIMIT_STACK nor glibc tunables change it.
    if (int rc = pthread_attr_setstacksize(&attr, stack_size); rc != 0) return fail(error_text(rc));

    // Owned here until the thread exists, so a failed pthread_create still frees it.
    auto start = std::make_unique<Start>(Start{std::string(name), std::move(fn)});
    pthread_t thread;
    int rc = pthread_create(
        &thread, &attr,
        [](void* arg) -> void* {
            std::unique_ptr<Start> s(static_cast<Start*>(arg));
            set_current_thread_name(s->name);
            s->fn();
            return nullptr;
        },
        start.get());
    // pthread calls return their error code instead of setting errno.
    if (rc != 0) return fail(error_text(rc));
    // The thread may already have deleted the object; release() only forgets the pointer and does
    // not touch it.
    start.release();  // owned by the thread now
    pthread_join(thread, nullptr);
    return {};
}

// Returns 0 when the thread's attributes cannot be read.
size_t current_thread_stack_size() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    size_t size = 0;
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    return size;
}

std::array<uint8_t, 16> random_16() {
    std::array<uint8_t, 16> bytes{};
    size_t filled = 0;
    // getrandom may be interrupted or return fewer bytes than asked: after 10 bytes, the next call
    // asks for 6 at offset 10.
    while (filled < bytes.size()) {
        ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            fatal("cannot read the system's random generator: " + error_text(errno));
        }
        filled += static_cast<size_t>(n);
    }
    return bytes;
}

std::string error_text(int code) {
    char buf[256];
    // GNU strerror_r returns the text, which may not be in buf.
    const char* text = strerror_r(code, buf, sizeof buf);
    // In the C locale, code 2 gives "No such file or directory (os error 2)".
    return std::string(text) + " (os error " + std::to_string(code) + ")";
}

void maybe_print_backtrace() {
    const char* flag = std::getenv("VIREO_BACKTRACE");
    // Unset, empty and "0" mean off; any other value, even "false", prints.
    if (flag == nullptr || std::strcmp(flag, "0") == 0 || *flag == '\0') return;
    void* frames[128];
    int n = backtrace(frames, 128);
    static constexpr char kHead[] = "call stack:\n";
    (void)!write(STDERR_FILENO, kHead, sizeof kHead - 1);
    // Writes straight to the descriptor without calling malloc, so it can work when the heap is
    // damaged.
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
}

Result<std::string> user_data_home() {
    // XDG base directories: $XDG_DATA_HOME if absolute, else ~/.local/share.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') return std::string(xdg);
    // A relative XDG_DATA_HOME is ignored and lands here too; HOME=/home/user gives
    // /home/user/.local/share. The folder is not created or checked.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::string(home) + "/.local/share";
    return fail("cannot find the user's data folder: neither XDG_DATA_HOME nor HOME is set");
}

std::map<std::string, std::string, std::less<>> user_directories() {
    // GLib applies the XDG base-directory rules and reads user-dirs.dirs.
    std::map<std::string, std::string, std::less<>> dirs = {
        {"home", g_get_home_dir()},          {"data", g_get_user_data_dir()},   {"localData", g_get_user_data_dir()},
        {"config", g_get_user_config_dir()}, {"cache", g_get_user_cache_dir()}, {"temp", g_get_tmp_dir()},
    };
    const std::pair<const char*, GUserDirectory> special[] = {
        {"desktop", G_USER_DIRECTORY_DESKTOP},     {"document", G_USER_DIRECTORY_DOCUMENTS},
        {"download", G_USER_DIRECTORY_DOWNLOAD},   {"picture", G_USER_DIRECTORY_PICTURES},
        {"music", G_USER_DIRECTORY_MUSIC},         {"video", G_USER_DIRECTORY_VIDEOS},
        {"public", G_USER_DIRECTORY_PUBLIC_SHARE}, {"template", G_USER_DIRECTORY_TEMPLATES},
    };
    for (const auto& [name, which] : special) {
        // GLib returns null for a folder that is not configured; its key is then absent from the
        // map.
        if (const char* dir = g_get_user_special_dir(which)) dirs.emplace(name, dir);
    }
    return dirs;
}

std::string current_directory() {
    // With a null buffer and size 0, glibc allocates as much as the path needs, to be released
    // with free. A failure gives an empty string.
    std::unique_ptr<char, decltype(&std::free)> dir(getcwd(nullptr, 0), std::free);
    return dir ? std::string(dir.get()) : std::string();
}

}  // namespace vireo::os
