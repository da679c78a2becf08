// ICoreWebView2EnvironmentOptions implemented here: the runtime queries it
// once while it starts the environment. Unset strings read as null, which the
// runtime takes as its default.
#include "options.hpp"

#include <optional>

namespace vireo::wv2 {
namespace {

// Keeps the environment settings as plain members that the COM getters and setters reach through
// two shared helpers, get and put. Strings are optional, so "never set" stays distinct from "set
// to empty"; the sign-on flag starts as FALSE and the language starts unset.
class EnvironmentOptions final : public ComObject<ICoreWebView2EnvironmentOptions> {
public:
    // The arguments count as set even when the string passed in is empty, so their getter hands
    // co_task_copy a pointer to an empty string, not null.
    explicit EnvironmentOptions(std::wstring arguments)
        : arguments_(std::move(arguments)), target_version_(kTargetRuntimeVersion) {}

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return get(arguments_, value); }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override { return put(arguments_, value); }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return get(language_, value); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return put(language_, value); }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return get(target_version_, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
        return put(target_version_, value);
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        // Checked here because the flag is written straight through the pointer; the string
        // getters pass theirs on to co_task_copy.
        if (allow == nullptr) return E_POINTER;
        *allow = single_sign_on_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
        single_sign_on_ = allow;
        return S_OK;
    }

private:
    static HRESULT get(const std::optional<std::wstring>& field, LPWSTR* value) {
        return co_task_copy(field ? &*field : nullptr, value);
    }
    static HRESULT put(std::optional<std::wstring>& field, LPCWSTR value) {
        // Null clears the field, while L"" stores an empty string. Assigning copies the
        // characters, so the caller's buffer need not outlive the call.
        if (value == nullptr) field.reset();
        else field = value;
        return S_OK;
    }

    std::optional<std::wstring> arguments_;
    std::optional<std::wstring> language_;
    std::optional<std::wstring> target_version_;
    BOOL single_sign_on_ = FALSE;
};

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(std::wstring browser_arguments) {
    // Uses adopt for the newly created object, unlike the retain that navigation.cpp applies to
    // event arguments it is lent.
    return ComPtr<ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions(std::move(browser_arguments)));
}

}  // namespace vireo::wv2
