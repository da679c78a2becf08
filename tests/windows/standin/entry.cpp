// The stand-in runtime's exported entry point, which the program calls to
// start an environment: it logs the arguments and every option, then
// completes later on the UI thread with the scenario's result.
#include "standin.hpp"

namespace {

using namespace standin;

// Finds the file this code was loaded from: the function's own address picks the module that
// contains it, where a null module name would give the program's executable.
std::string module_path() {
    HMODULE self = nullptr;
    // The unchanged-refcount flag means no FreeLibrary is owed for the handle.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&module_path), &self);
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    return narrow(std::wstring_view(path, n));
}

// Reads every option through the documented getters; strings are freed
// with CoTaskMemFree, as their callers must.
void log_options(IUnknown* unknown) {
    // Passing no options is allowed and only noted; an object that lacks the options interface
    // ends the run.
    if (unknown == nullptr) {
        log("options (none)");
        return;
    }
    ICoreWebView2EnvironmentOptions* options = nullptr;
    if (FAILED(unknown->QueryInterface(ICoreWebView2EnvironmentOptions::iid, reinterpret_cast<void**>(&options))))
        violation("the environment options do not answer ICoreWebView2EnvironmentOptions");
    // One body serves the three string getters through a pointer to member; a null string is
    // logged as "(null)", and CoTaskMemFree accepts null.
    auto text = [&](const char* name, HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*get)(LPWSTR*)) {
        LPWSTR value = nullptr;
        if (FAILED((options->*get)(&value))) violation(std::string("options.get_") + name + " failed");
        log(std::string("options.") + name + " " + show(value));
        CoTaskMemFree(value);
    };
    text("AdditionalBrowserArguments", &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments);
    text("Language", &ICoreWebView2EnvironmentOptions::get_Language);
    text("TargetCompatibleBrowserVersion", &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion);
    // Starts at neither TRUE nor FALSE, so a getter that writes nothing shows as 2 in the log.
    BOOL sso = 2;
    options->get_AllowSingleSignOnUsingOSPrimaryAccount(&sso);
    log("options.AllowSingleSignOnUsingOSPrimaryAccount " + std::to_string(sso));
    options->Release();
}

// Environments asked for so far, the index into the scenario's results. It needs no lock, because
// attach_ui_thread refuses calls from a second thread.
size_t environments = 0;

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(bool check_running_instance, int runtime_type, PCWSTR user_data_folder,
                                                IUnknown* options,
                                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // Must come before post, which needs the queue window made here on the first call.
    attach_ui_thread();
    log("entry " + module_path());
    log("entry checkRunningInstance=" + std::to_string(check_running_instance) +
        " runtimeType=" + std::to_string(runtime_type) + " userDataFolder=" + show(user_data_folder));
    if (handler == nullptr) violation("the entry point was called without a completion handler");
    log_options(options);

    const auto& results = scenario().environment_results;
    // With one result listed, the first call takes it and the second gets S_OK.
    HRESULT result = environments < results.size() ? results[environments] : S_OK;
    ++environments;
    // Held keeps the handler for the task, which runs after this function has returned.
    post([result, done = Held(handler)] {
        if (FAILED(result)) {
            log("environment: completing with failure " + std::to_string(static_cast<unsigned long>(result)));
            done->Invoke(result, nullptr);
            return;
        }
        auto environment = Held<ICoreWebView2Environment>::adopt(make_environment());
        done->Invoke(S_OK, environment.get());
    });
    // A scenario's failure reaches the program through the handler alone; the call itself still
    // reports success.
    return S_OK;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // Early, so the tray icons the program adds before its view are seen too.
    if (reason == DLL_PROCESS_ATTACH) record_tray_calls();
    // Objects the program never released are named here. A run ended by violation lacks this line,
    // since TerminateProcess skips the detach call.
    if (reason == DLL_PROCESS_DETACH) {
        std::string names;
        for (const std::string& name : Tracked::live()) names += " " + name;
        log("exit live objects:" + (names.empty() ? std::string(" none") : names));
    }
    return TRUE;
}
