// The question asked when a page stops responding: a task dialog, as the
// missing-runtime dialog is (comctl32 version 6 through the manifest). The
// rule of when to ask is the core's (UnresponsiveRule); the view never
// reloads a hung page unasked.
//   https://learn.microsoft.com/windows/win32/api/commctrl/nf-commctrl-taskdialogindirect
#include "unresponsive.hpp"

#include <commctrl.h>

#include <iterator>

namespace vireo::wv2 {
namespace {

constexpr int kWait = 100;
constexpr int kReload = 101;

}  // namespace

bool ask_reload_unresponsive(HWND owner) {
    const TASKDIALOG_BUTTON buttons[] = {{kWait, L"&Wait"}, {kReload, L"&Reload"}};
    wchar_t title[256] = L"";
    GetWindowTextW(owner, title, static_cast<int>(std::size(title)));
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    // Escape and the close button answer IDCANCEL: wait.
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.pszWindowTitle = title;
    config.pszMainIcon = TD_WARNING_ICON;
    config.pszMainInstruction = L"The page is not responding";
    config.pszContent = L"You can wait for it, or reload it and lose what it has not saved.";
    config.cButtons = static_cast<UINT>(std::size(buttons));
    config.pButtons = buttons;
    config.nDefaultButton = kWait;
    int chosen = 0;
    if (FAILED(TaskDialogIndirect(&config, &chosen, nullptr, nullptr))) return false;
    return chosen == kReload;
}

}  // namespace vireo::wv2
