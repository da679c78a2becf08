// The one failure shown in a window: the task dialog for a missing WebView2
// runtime. TaskDialogIndirect exists only in the version 6 common controls,
// which the executable's manifest binds.
//   https://learn.microsoft.com/windows/win32/api/commctrl/nf-commctrl-taskdialogindirect
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include "backend.hpp"

namespace vireo::win32 {
namespace {

// Where the Evergreen runtime is downloaded.
#define VIREO_RUNTIME_PAGE L"https://developer.microsoft.com/microsoft-edge/webview2/"

constexpr const wchar_t* kContent =
    L"Could not find the WebView2 Runtime.\n"
    L"\n"
    L"Make sure it is installed or download it from <A HREF=\"" VIREO_RUNTIME_PAGE L"\">" VIREO_RUNTIME_PAGE L"</A>\n"
    L"\n"
    L"You may have it installed on another user account, but it is not available for this one.\n";

HRESULT CALLBACK on_dialog_event(HWND, UINT notification, WPARAM, LPARAM lp, LONG_PTR) noexcept {
    // A click on the link opens its address with the default handler.
    if (notification == TDN_HYPERLINK_CLICKED)
        ShellExecuteW(nullptr, nullptr, reinterpret_cast<LPCWSTR>(lp), nullptr, nullptr, SW_SHOWNORMAL);
    return S_OK;
}

}  // namespace

void show_missing_runtime_dialog() {
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = nullptr;
    config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = L"Error";
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszContent = kContent;
    config.pfCallback = on_dialog_event;
    // Whatever the answer, the caller reports the missing runtime next.
    (void)TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}

}  // namespace vireo::win32
