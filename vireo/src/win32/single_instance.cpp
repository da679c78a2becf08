// The means to hold the instance name on Windows (core/instance.hpp): a named
// mutex in the session's namespace, which the kernel releases however the
// process ends (no lock file to go stale), and a message-only window named for
// the instance that a later start finds and asks to present the window.
//   https://learn.microsoft.com/windows/win32/api/synchapi/nf-synchapi-createmutexw
//   https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-allowsetforegroundwindow
#include <chrono>
#include <memory>
#include <type_traits>

#include "core/host/os.hpp"
#include "../os/windows/text.hpp"
#include "backend.hpp"

namespace vireo::win32 {
namespace {

constexpr wchar_t kClass[] = L"VireoInstance";

UINT present_message() {
    static const UINT message = RegisterWindowMessageW(L"VireoPresentInstance");
    return message;
}

struct Handle {
    void operator()(HANDLE h) const { CloseHandle(h); }
};
struct WindowHandle {
    void operator()(HWND h) const { DestroyWindow(h); }
};

LRESULT CALLBACK instance_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (msg == present_message() && msg != 0) {
        // Windows has no activation token: AllowSetForegroundWindow in the
        // later start lets the holder come to the front.
        auto* on_request = reinterpret_cast<PresentRequest*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        return on_request != nullptr && (*on_request)({}) ? 1 : 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

class WindowsInstanceChannel final : public InstanceChannel {
public:
    bool claim(std::string_view name, PresentRequest on_request) override {
        const std::wstring wide = widen(name);
        std::unique_ptr<void, Handle> mutex(CreateMutexW(nullptr, FALSE, (L"Local\\" + wide).c_str()));
        if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS) return false;
        on_request_ = std::make_unique<PresentRequest>(std::move(on_request));
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = instance_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kClass;
        RegisterClassExW(&wc);  // a second claim in one process finds it registered
        window_.reset(CreateWindowExW(0, kClass, wide.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      GetModuleHandleW(nullptr), on_request_.get()));
        mutex_ = std::move(mutex);
        return true;
    }

    // The holder may bring its window to the front only if this process,
    // which the person just started, lets it. Bounded by what the core gives
    // (SMTO_ABORTIFHUNG also gives up at once on a hung holder).
    bool request_present(std::string_view name, std::string_view, std::chrono::milliseconds timeout) override {
        HWND holder = FindWindowExW(HWND_MESSAGE, nullptr, kClass, widen(name).c_str());
        if (holder == nullptr) return false;
        DWORD process = 0;
        GetWindowThreadProcessId(holder, &process);
        if (process != 0) AllowSetForegroundWindow(process);
        DWORD_PTR answer = 0;
        const LRESULT sent = SendMessageTimeoutW(holder, present_message(), 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                                 static_cast<UINT>(timeout.count()), &answer);
        return sent != 0 && answer == 1;
    }

private:
    std::unique_ptr<PresentRequest> on_request_;  // the window's user data
    std::unique_ptr<std::remove_pointer_t<HWND>, WindowHandle> window_;
    std::unique_ptr<void, Handle> mutex_;  // held until the process ends
};

}  // namespace

std::unique_ptr<InstanceChannel> windows_instance_channel() { return std::make_unique<WindowsInstanceChannel>(); }

}  // namespace vireo::win32
