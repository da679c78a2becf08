#include "core/host/host.hpp"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "core/bridge/json_depth.hpp"
#include "core/host/os.hpp"
#include "core/models/path_rules.hpp"
#include "vireo/names.hpp"

namespace vireo {

Host::Host(Shell& shell, std::string launch_token) : shell_(shell), launch_token_(std::move(launch_token)) {
    shell_.windows.system = this;
}

Result<void> Host::run() {
    // Before anything opens or touches the profile: a later start on the
    // same profile hands over to the running process and ends with status 0.
    switch (claim_instance()) {
    case InstanceRole::First: break;
    case InstanceRole::HandedOver: shell_.pool.stop(); std::exit(0);
    case InstanceRole::Unreachable: return fail("another instance holds the profile folder but does not answer");
    }
    if (auto prepared = prepare_loop(); !prepared) return prepared;
    post([this] { on_ready(); });
    run_loop();
    if (failure_) std::rethrow_exception(failure_);
    // The last window closed: nothing can refuse the exit request. The exit
    // order: the worker pool stops (running commands finish while the shell
    // they use is alive, queued ones are dropped and answered; their replies
    // wait for a loop that no longer runs), then the engine's objects go,
    // which lets its processes finish their writes, then the process ends.
    shell_.pool.stop();
    release_engine();
    std::exit(0);
}

void Host::abort_loop(std::exception_ptr error) {
    if (!failure_) failure_ = std::move(error);
    quit_loop();
}

void Host::on_ready() {
    for (const WindowConfig& config : shell_.context.config().app.windows) {
        if (!config.create) continue;
        // Whatever stops a configured window from being made is reported as
        // a set-up failure.
        Result<void> opened;
        try {
            opened = open_window(config);
        } catch (const FatalError&) {
            throw;
        } catch (const std::exception& e) {
            opened = fail(e.what());
        }
        if (!opened) fatal(std::string(kSetupFailed) + opened.error());
    }
    ready_ = true;
    if (windows_.empty()) {
        quit_loop();
        return;
    }
    for (auto& hook : shell_.setup) hook(*this);
}

InstanceRole Host::claim_instance() {
    instance_ = instance_channel();
    if (!instance_) return InstanceRole::First;
    // Keyed on the profile of the first window made at start.
    const auto& windows = shell_.context.config().app.windows;
    auto first = std::find_if(windows.begin(), windows.end(), [](const WindowConfig& c) { return c.create; });
    if (first == windows.end()) return InstanceRole::First;
    const std::string name = instance_name(shell_.context.config().identifier, profile_folder(*first));
    // A request before the windows are open needs nothing: they show anyway.
    // After the last one closed this process is ending, so the request is
    // refused and the later start claims the name once it is free.
    auto on_request = [this](std::string_view token) {
        if (ready_ && windows_.empty()) return false;
        guard([&] {
            if (!windows_.empty()) windows_.front()->present(token);
        });
        return true;
    };
    return settle_instance(
        *instance_, name, launch_token_, on_request,
        [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
        [] { return std::chrono::steady_clock::now(); });
}

HostWindow& Host::keep_window(std::unique_ptr<HostWindow> window) { return *windows_.emplace_back(std::move(window)); }

void Host::window_closed(const HostWindow* window) {
    // What the window's pages held (menus, tray icons, listeners) goes with it.
    if (window != nullptr) {
        shell_.resources.close_window(window->label);
        shell_.events.forget_view(window->label);
    }
    std::erase_if(windows_, [&](const auto& w) { return w.get() == window; });
    if (windows_.empty() && ready_) quit_loop();
}

HostWindow* Host::find_window(std::string_view label) const {
    return find_window_if<HostWindow>([&](const HostWindow& w) { return w.label == label; });
}

std::vector<std::string> Host::window_labels() const {
    std::vector<std::string> labels;
    for (const auto& w : windows_) labels.push_back(w->label);
    return labels;
}

std::optional<WindowFacts> Host::window_facts(std::string_view label) const {
    const HostWindow* window = find_window(label);
    if (window == nullptr) return std::nullopt;
    return window->facts();
}

Result<void> Host::toggle_maximize(std::string_view label) {
    HostWindow* window = find_window(label);
    if (window == nullptr) return fail("no window labelled `" + std::string(label) + "`");
    return window->toggle_maximize();
}

std::optional<PixelRect> Host::webview_bounds(std::string_view label) const {
    const HostWindow* window = find_window(label);
    if (window == nullptr) return std::nullopt;
    return window->webview_bounds();
}

Result<void> Host::toggle_devtools(std::string_view label) {
    HostWindow* window = find_window(label);
    if (window == nullptr) return fail("no webview labelled `" + std::string(label) + "`");
    if (!window->config->devtools.value_or(false))
        return fail("the development tools are off for webview `" + std::string(label) + "`");
    return window->toggle_devtools();
}

void Host::evaluate(std::string_view label, std::string script, std::function<void(Result<std::string>)> done) {
    HostWindow* window = find_window(label);
    if (window == nullptr) return done(fail("no window labelled " + std::string(label)));
    // The page's value is page input: nothing deeper than the limit reaches
    // code that walks it recursively.
    evaluate_in(*window, std::move(script), [done = std::move(done)](Result<std::string> value) {
        if (value && !json_depth_within(*value)) return done(fail(std::string(kNestedTooDeeply)));
        done(std::move(value));
    });
}

std::string Host::profile_folder(const WindowConfig& config) const {
    if (config.data_directory) return *config.data_directory;
    auto home = os::user_data_home();
    if (!home) fatal(std::string(kSetupFailed) + home.error());
    const std::string_view parts[] = {*home, shell_.context.config().identifier};
    return paths::join(parts, paths::native_style());
}

}  // namespace vireo
