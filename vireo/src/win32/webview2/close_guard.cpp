// The close-time navigation that gives the page its `beforeunload`.
//   https://learn.microsoft.com/microsoft-edge/webview2/reference/win32/icorewebview2settings#get_aredefaultscriptdialogsenabled
//   https://github.com/MicrosoftEdge/WebView2Feedback/issues/1710 (no try-close)
#include "close_guard.hpp"

namespace vireo::wv2 {
namespace {

constexpr wchar_t kBlank[] = L"about:blank";

}  // namespace

bool CloseGuard::request(ICoreWebView2* webview) {
    if (webview == nullptr || FAILED(webview->Navigate(kBlank))) return false;
    closing_ = true;
    return true;
}

// The page's answer arrives as the close navigation's completion: a success
// when it let the page go, OPERATION_CANCELED when the person chose to stay.
void CloseGuard::completed(const std::wstring& address, bool success) {
    if (!closing_ || address != kBlank) return;
    closing_ = false;
    if (success) close_window_();
}

}  // namespace vireo::wv2
