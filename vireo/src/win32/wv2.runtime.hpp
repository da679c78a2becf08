// Finding the installed WebView2 runtime and starting its environment,
// without the SDK's loader DLL.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "webview2/webview2.hpp"

namespace vireo::wv2 {

struct Runtime {
    std::wstring version;  // "120.0.2210.91"
    std::wstring dll;      // ...\<version>\EBWebView\<arch>\EmbeddedBrowserWebView.dll
};

// The Evergreen runtime registered for this machine (both registry views)
// or this user, whose engine DLL exists on disk.
std::optional<Runtime> find_runtime();

// Loads the runtime's DLL (kept for the life of the process) and asks it to
// create an environment with its profile in `user_data_folder`. `handler`
// receives the result later, on this thread's message loop.
HRESULT create_environment(const Runtime& runtime, const std::wstring& user_data_folder,
                           ICoreWebView2EnvironmentOptions* options,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace vireo::wv2
