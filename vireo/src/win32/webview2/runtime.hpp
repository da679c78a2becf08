// Finding the installed WebView2 runtime and starting its environment,
// without the SDK's loader DLL.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>

#include "declarations.hpp"

namespace vireo::wv2 {

struct Runtime {
    std::wstring version;        // "120.0.2210.91"; the folder for a fixed-version runtime
    std::wstring dll;            // ...\<version>\EBWebView\<arch>\EmbeddedBrowserWebView.dll
    bool fixed_version = false;  // from a browser executable folder override
};

// What the administrator or developer overrides through the documented
// environment variables (WEBVIEW2_*) or, when none is set, the policy values
// under Software\Policies\Microsoft\Edge\WebView2 (HKLM, then HKCU; value
// named for the executable, else "*").
struct Overrides {
    std::optional<std::wstring> browser_folder;
    std::optional<std::wstring> user_data_folder;
    std::optional<std::wstring> additional_arguments;  // appended to the program's own
    bool reverse_channels = false;                     // release channel preference or search kind 1
    // Release channels that may be used, by index (0 stable, 1 Beta, 2 Dev,
    // 3 Canary); all when unset.
    std::optional<std::array<bool, 4>> channels;
};
Overrides read_overrides();

// The runtime to use: the overridden browser folder when one is given;
// otherwise the first installed channel in the order stable, Beta, Dev,
// Canary (reversed by the channel preference), each looked up per machine
// (both registry views) and then per user, whose engine DLL exists on disk.
std::optional<Runtime> find_runtime(const Overrides& overrides);

// Loads the runtime's DLL (kept for the life of the process) and asks it to
// create an environment with its profile in `user_data_folder`. `handler`
// receives the result later, on this thread's message loop.
HRESULT create_environment(const Runtime& runtime, const std::wstring& user_data_folder,
                           ICoreWebView2EnvironmentOptions* options,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace vireo::wv2
