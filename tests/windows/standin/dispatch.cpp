// The UI thread as the runtime sees it: the thread that called the entry
// point. Completions and events are queued to a message-only window there,
// so they always arrive later and on that thread, never inline.
#include <map>
#include <mutex>

#include "standin.hpp"

namespace standin {
namespace {

constexpr UINT kRun = WM_APP + 17;

DWORD ui_thread = 0;
HWND queue_window = nullptr;
std::mutex lock;
std::map<UINT_PTR, std::function<void()>> tasks;  // by id; each runs once
UINT_PTR next_id = 1;

void run(UINT_PTR id) {
    std::function<void()> task;
    {
        std::lock_guard guard(lock);
        auto it = tasks.find(id);
        if (it == tasks.end()) return;
        task = std::move(it->second);
        tasks.erase(it);
    }
    task();
}

LRESULT CALLBACK queue_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kRun) {
        run(static_cast<UINT_PTR>(wp));
        return 0;
    }
    if (msg == WM_TIMER) {
        KillTimer(hwnd, wp);
        run(static_cast<UINT_PTR>(wp));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

void attach_ui_thread() {
    if (queue_window != nullptr) {
        require_ui_thread("the environment entry point");
        return;
    }
    ui_thread = GetCurrentThreadId();
    WNDCLASSW wc{};
    wc.lpfnWndProc = queue_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"StandinRuntimeQueue";
    RegisterClassW(&wc);
    queue_window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                                   nullptr);
    if (queue_window == nullptr) violation("cannot create the runtime's message window");
}

void require_ui_thread(std::string_view call) {
    if (GetCurrentThreadId() != ui_thread)
        violation(std::string(call) + " called on thread " + std::to_string(GetCurrentThreadId()) +
                  ", not on the UI thread " + std::to_string(ui_thread));
}

void post(std::function<void()> task, unsigned delay_ms) {
    UINT_PTR id;
    {
        std::lock_guard guard(lock);
        id = next_id++;
        tasks.emplace(id, std::move(task));
    }
    if (delay_ms == 0) PostMessageW(queue_window, kRun, id, 0);
    else SetTimer(queue_window, id, delay_ms, nullptr);
}

}  // namespace standin
