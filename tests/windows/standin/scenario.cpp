// The scenario a test hands the stand-in (file named by
// VIREO_STANDIN_SCENARIO): runtime traits, then steps run one after another
// on the UI thread once the program has navigated its view. One per line:
//
//   hide <interface>              the runtime does not offer this interface
//   environment <hresult>         result of the next environment creation
//   controller <hresult>          result of the next controller creation
//   before_controller minimize    the window is minimized while its controller is made
//   beforeunload stay|leave ...   the page's answers, in order, when the program
//                                 navigates to about:blank (then: leave)
//   message <id> <source> <base64|-> <bridge json, @KEY@ = the program's key>
//   raw <source> <body>           a web message with exactly this body
//                                 (both: @NEST:<n>@ = n arrays inside one another)
//   request <uri>                 a resource request; the answer is logged
//   new_window <uri>              a new-window request; Handled is logged
//   window move|minimize|restore  acts on the view's parent window
//   process_failed render|unresponsive|browser  the ProcessFailed event
//   navigate <uri>                a navigation the page starts (NavigationStarting)
//   navigation_completed ok|<n> [http <code>] [download]
//                                 completes the newest navigation: a success or
//                                 web error status n, the server's HTTP status
//                                 (0 unless given); a download never commits
//   waitn <count> <text>          <count> logged lines containing text, within 10 s
//   wait <text>                   a logged line containing text, within 10 s
//   wait_front                    the view's parent window shown, not minimized
//                                 and in the foreground, within 10 s
//   wait_window fullscreen|maximized|normal
//                                 the parent window borderless over its monitor,
//                                 maximized with its frame, or neither, within 10 s
//   fullscreen on|off             the page's element enters or leaves fullscreen
//   absent <text>                 no logged line contains text
//   quiet <seconds> <text>        no logged line contains text for that long
//   close                         asks the parent window to close
//   menu_bar                      logs "menu_bar: <the parent window's menu>", or
//                                 "menu_bar: none": items joined by |, a separator
//                                 -, a submenu text[items], a checked item *text,
//                                 a disabled one ~text, a tab in a text \t; e.g.
//                                 &File[&Close Window\tCtrl+W|-|&Quit]|&Edit[~&Undo]
//   menu_choose <path>            chooses the menu bar's item named by its texts
//                                 (before any tab, & marks optional) joined with /:
//                                 WM_COMMAND with its id is posted to the window
//   key <accelerator>             a key press in the view, e.g. Ctrl+Shift+K, F5,
//                                 Alt+Enter, Ctrl++: the modifiers held in the
//                                 keyboard state while AcceleratorKeyPressed runs
//                                 (a system key with Alt, and for F10); logs
//                                 "AcceleratorKeyPressed <vk> handled=<0|1>"
//   popup <path>|-                within 10 s a popup menu of this process shows;
//                                 logs "popup: <its items>" (as menu_bar), then
//                                 chooses the item (texts joined with / into
//                                 submenus) with the keyboard, or closes the menu
//                                 with Escape for -; done once the menu is gone.
//                                 Starts before the step ahead of it acts, as that
//                                 step may open the menu in a modal loop.
//   tray_click <id> left|right|double|middle
//                                 posts the shell's notifications of that click on
//                                 icon <id> to its window (in the form of the
//                                 version the program set)
//   taskbar_created               sends TaskbarCreated to this process's top-level
//                                 windows, as the shell's broadcast when its
//                                 taskbar restarts; logs "taskbar_created: <n>
//                                 top-level windows, <k> of <m> icons' windows
//                                 among them"
//
// The program's Shell_NotifyIconW calls are logged when the stand-in loads
// ("tray shim: recording Shell_NotifyIconW", or "tray shim: no import"):
//   Shell_NotifyIconW ADD|MODIFY|DELETE|SETFOCUS|SETVERSION id=<uID>
//       flags=<NIF_ names joined with +, e.g. MESSAGE+ICON+TIP, or none>
//       [tip=<text> with TIP] [hidden=0|1 with STATE masking NIS_HIDDEN]
//       [icon=0|1 with ICON] [version=<n> for SETVERSION] result=0|1
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "standin.hpp"

namespace standin {
namespace {

constexpr auto kWaitLimit = std::chrono::seconds(10);

std::wstring variable(const wchar_t* name) {
    wchar_t buffer[1024];
    DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
    return n > 0 && n < 1024 ? std::wstring(buffer, n) : std::wstring();
}

Scenario load() {
    Scenario s;
    std::wstring path = variable(L"VIREO_STANDIN_SCENARIO");
    if (path.empty()) return s;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) violation("cannot open the scenario " + narrow(path));
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(file);

    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        Step step;
        std::istringstream words(line);
        words >> step.verb;
        // Fixed words per verb; the rest of the line stays whole.
        size_t fixed = step.verb == "message" ? 3 : (step.verb == "raw" ? 1 : 0);
        for (size_t i = 0; i < fixed; ++i) {
            std::string w;
            words >> w;
            step.words.push_back(w);
        }
        std::getline(words >> std::ws, step.rest);
        if (step.verb == "hide") s.hidden.push_back(step.rest);
        else if (step.verb == "before_controller" && step.rest == "minimize") s.minimize_before_controller = true;
        else if (step.verb == "beforeunload") {
            std::istringstream answers(step.rest);
            for (std::string a; answers >> a;) s.beforeunload.push_back(a);
        } else if (step.verb == "controller")
            s.controller_results.push_back(static_cast<HRESULT>(std::stoul(step.rest, nullptr, 0)));
        else if (step.verb == "environment")
            s.environment_results.push_back(static_cast<HRESULT>(std::stoul(step.rest, nullptr, 0)));
        else s.steps.push_back(std::move(step));
    }
    return s;
}

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The program's key for @KEY@, and `[[...]]` for @NEST:<n>@ (messages too
// large to write out in a scenario).
std::string expand(std::string text) {
    const std::string mark = "@KEY@";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
        text.replace(at, mark.size(), bridge_key());
    const std::string nest = "@NEST:";
    for (size_t at = text.find(nest); at != std::string::npos; at = text.find(nest)) {
        const size_t end = text.find('@', at + nest.size());
        if (end == std::string::npos) violation("unterminated " + nest + " in a scenario message");
        const size_t depth = std::stoul(text.substr(at + nest.size(), end - at - nest.size()));
        text.replace(at, end + 1 - at, std::string(depth, '[') + std::string(depth, ']'));
    }
    return text;
}

size_t seen_count(const std::string& text) {
    size_t n = 0;
    for (const std::string& line : logged())
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

void run_step(size_t index, std::chrono::steady_clock::time_point started);

// "fullscreen" (no frame, covering its monitor), "maximized" (with its
// frame), or "normal".
std::string window_state(HWND window) {
    const auto style = GetWindowLongPtrW(window, GWL_STYLE);
    RECT r{};
    GetWindowRect(window, &r);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    if ((style & WS_CAPTION) == 0 && EqualRect(&r, &monitor.rcMonitor)) return "fullscreen";
    if ((style & WS_CAPTION) != 0 && IsZoomed(window)) return "maximized";
    return "normal";
}

// The `quiet` step being run and the log length when it began.
size_t quiet_index = SIZE_MAX;
size_t quiet_from = 0;

void next(size_t index) {
    post([index] { run_step(index, std::chrono::steady_clock::now()); });
}

void run_step(size_t index, std::chrono::steady_clock::time_point started) {
    const auto& steps = scenario().steps;
    if (index >= steps.size()) return;
    const Step& step = steps[index];
    if (step.verb == "quiet") {
        const size_t space = step.rest.find(' ');
        const auto limit = std::chrono::milliseconds(static_cast<long>(std::stod(step.rest.substr(0, space)) * 1000));
        const std::string text = step.rest.substr(space + 1);
        if (index != quiet_index) {
            quiet_index = index;
            quiet_from = logged().size();
        }
        for (size_t i = quiet_from; i < logged().size(); ++i)
            if (logged()[i].find(text) != std::string::npos)
                violation("expected no call containing '" + text + "' for " + step.rest.substr(0, space) +
                          " s; seen: " + logged()[i]);
        if (std::chrono::steady_clock::now() - started >= limit) {
            log("scenario: quiet " + step.rest);
            next(index + 1);
        } else {
            post([index, started] { run_step(index, started); }, 50);
        }
        return;
    }
    if (step.verb == "wait_front") {
        HWND parent = parent_window();
        const bool iconic = IsIconic(parent), visible = IsWindowVisible(parent),
                   front = GetForegroundWindow() == parent;
        if (!iconic && visible && front) {
            log("scenario: seen the window in front");
            next(index + 1);
        } else if (std::chrono::steady_clock::now() - started > kWaitLimit) {
            violation("expected the window shown, restored and in the foreground within 10 s; seen minimized=" +
                      std::to_string(iconic) + " visible=" + std::to_string(visible) +
                      " foreground=" + std::to_string(front));
        } else {
            post([index, started] { run_step(index, started); }, 50);
        }
        return;
    }
    if (step.verb == "wait_window") {
        HWND parent = parent_window();
        const std::string seen = window_state(parent);
        if (seen == step.rest) {
            log("scenario: seen the window " + seen);
            next(index + 1);
        } else if (std::chrono::steady_clock::now() - started > kWaitLimit) {
            violation("expected the window " + step.rest + " within 10 s; seen " + seen);
        } else {
            post([index, started] { run_step(index, started); }, 50);
        }
        return;
    }
    if (step.verb == "popup") {
        // Already posted when the step ahead of it started.
        const PopupProgress progress = popup_step(index, step.rest);
        if (progress.done) {
            next(index + 1);
        } else if (std::chrono::steady_clock::now() - started > kWaitLimit) {
            violation((step.rest == "-" ? "expected to close a popup menu"
                                        : "expected to choose " + step.rest + " from a popup menu") +
                      " within 10 s; waiting for " + progress.waiting);
        } else {
            post([index, started] { run_step(index, started); }, 50);
        }
        return;
    }
    if (step.verb == "wait" || step.verb == "waitn") {
        size_t wanted = 1;
        std::string text = step.rest;
        if (step.verb == "waitn") {
            const size_t space = text.find(' ');
            wanted = std::stoul(text.substr(0, space));
            text = text.substr(space + 1);
        }
        if (seen_count(text) >= wanted) {
            log("scenario: seen " + step.rest);
            next(index + 1);
        } else if (std::chrono::steady_clock::now() - started > kWaitLimit) {
            violation("expected a call containing '" + text +
                      "' within 10 s; last call: " + (logged().empty() ? "(none)" : logged().back()));
        } else {
            post([index, started] { run_step(index, started); }, 50);
        }
        return;
    }
    log("scenario: " + step.verb + " " + (step.words.empty() ? "" : step.words[0] + " ") + step.rest);
    // A popup step watches for the menu while this step acts: the program may
    // show it in a modal loop that returns only once the menu is answered.
    const bool popup_next = index + 1 < steps.size() && steps[index + 1].verb == "popup";
    if (popup_next) next(index + 1);
    if (step.verb == "absent") {
        // The scenario's own lines (this one included) are not calls.
        for (const std::string& line : logged())
            if (line.rfind("scenario: ", 0) != 0 && line.find(step.rest) != std::string::npos)
                violation("a call containing '" + step.rest + "' was made and must not be: " + line);
    } else if (step.verb == "message") {
        const std::string& bytes = step.words[2];
        std::string body = "{\"id\":" + json_string(step.words[0]) + ",\"message\":" + json_string(expand(step.rest)) +
                           ",\"bytes\":" + (bytes == "-" ? std::string("null") : json_string(bytes)) + "}";
        fire_message(step.words[1], body);
    } else if (step.verb == "raw") {
        fire_message(step.words[0], expand(step.rest));
    } else if (step.verb == "request") {
        fire_request(step.rest);
    } else if (step.verb == "new_window") {
        fire_new_window(step.rest);
    } else if (step.verb == "fullscreen") {
        fire_fullscreen(step.rest == "on");
    } else if (step.verb == "navigate") {
        fire_navigation_starting(step.rest);
    } else if (step.verb == "navigation_completed") {
        std::istringstream words(step.rest);
        std::string status, word;
        words >> status;
        int http_status = 0;
        bool committed = true;
        while (words >> word) {
            if (word == "http") words >> http_status;
            else if (word == "download") committed = false;
            else violation("unknown navigation_completed word " + word);
        }
        fire_navigation_completed(status == "ok" ? -1 : std::stoi(status), http_status, committed);
    } else if (step.verb == "process_failed") {
        fire_process_failed(step.rest == "browser"        ? COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED
                            : step.rest == "unresponsive" ? COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE
                                                          : COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    } else if (step.verb == "window") {
        HWND parent = parent_window();
        if (step.rest == "move") {
            RECT r{};
            GetWindowRect(parent, &r);
            SetWindowPos(parent, nullptr, r.left + 40, r.top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else if (step.rest == "minimize") {
            ShowWindow(parent, SW_MINIMIZE);
        } else if (step.rest == "restore") {
            ShowWindow(parent, SW_RESTORE);
        } else {
            violation("unknown window action " + step.rest);
        }
    } else if (step.verb == "close") {
        PostMessageW(parent_window(), WM_CLOSE, 0, 0);
    } else if (step.verb == "menu_bar") {
        log("menu_bar: " + menu_bar());
    } else if (step.verb == "menu_choose") {
        choose_menu_item(step.rest);
    } else if (step.verb == "key") {
        press_key(step.rest);
    } else if (step.verb == "tray_click") {
        const size_t space = step.rest.find(' ');
        tray_click(static_cast<UINT>(std::stoul(step.rest.substr(0, space))),
                   space == std::string::npos ? "" : step.rest.substr(space + 1));
    } else if (step.verb == "taskbar_created") {
        taskbar_created();
    } else {
        violation("unknown scenario step " + step.verb);
    }
    if (!popup_next) next(index + 1);
}

}  // namespace

const Scenario& scenario() {
    static const Scenario s = load();
    return s;
}

bool hidden(std::string_view interface_name) {
    for (const std::string& name : scenario().hidden)
        if (name == interface_name) return true;
    return false;
}

void start_steps() {
    static bool started = false;
    if (started) return;
    started = true;
    next(0);
}

}  // namespace standin
