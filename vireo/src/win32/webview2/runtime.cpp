// Finds the WebView2 runtime the way Microsoft documents its detection (the
// EdgeUpdate "Clients" key of each channel's client id, value "pv"), honours
// the documented overrides (WEBVIEW2_* variables, WebView2 policy values),
// locates the engine DLL and starts an environment through the DLL's own
// entry point. See docs/WINDOWS.md for the sources.
#include "runtime.hpp"

#include <shlobj.h>

#include <array>
#include <vector>

#include "../backend.hpp"

namespace vireo::wv2 {
namespace {

// A release channel: its EdgeUpdate client id and its default install
// folder below Program Files (x86) or LocalAppData. Stable is the WebView2
// Runtime (https://learn.microsoft.com/microsoft-edge/webview2/concepts/distribution,
// "Detect if a WebView2 Runtime is already installed"); the preview channels
// are Microsoft Edge's own (Edge Update policy documentation).
struct Channel {
    const wchar_t* client_id;
    const wchar_t* folder;
};
constexpr std::array<Channel, 4> kChannels = {{
    {L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", L"\\Microsoft\\EdgeWebView\\Application\\"},  // stable
    {L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}", L"\\Microsoft\\Edge Beta\\Application\\"},    // Beta
    {L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}", L"\\Microsoft\\Edge Dev\\Application\\"},     // Dev
    {L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}", L"\\Microsoft\\Edge SxS\\Application\\"},     // Canary
}};

// Known folders (knownfolders.h), spelled out so no import library is needed.
constexpr KNOWNFOLDERID kProgramFilesX86 = {
    0x7c5a40ef, 0xa0fb, 0x4bfc, {0x87, 0x4a, 0xc0, 0xf2, 0xe0, 0xb9, 0xfa, 0x8e}};
constexpr KNOWNFOLDERID kLocalAppData = {0xf1b32785, 0x6fba, 0x4fcf, {0x9d, 0x55, 0x7b, 0x8e, 0x7f, 0x15, 0x70, 0x91}};

#if defined(__aarch64__) || defined(_M_ARM64)
constexpr const wchar_t* kEngineDll = L"\\EBWebView\\arm64\\EmbeddedBrowserWebView.dll";
#elif defined(__x86_64__) || defined(_M_X64)
constexpr const wchar_t* kEngineDll = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
#else
constexpr const wchar_t* kEngineDll = L"\\EBWebView\\x86\\EmbeddedBrowserWebView.dll";
#endif

// One registry key, closed on scope exit.
class RegKey {
public:
    RegKey(HKEY root, const std::wstring& path, REGSAM view) {
        if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE | view, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    ~RegKey() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    explicit operator bool() const { return key_ != nullptr; }

    // A REG_SZ value without its terminator; nothing when absent or empty.
    std::optional<std::wstring> string(const wchar_t* name) const {
        if (key_ == nullptr) return std::nullopt;
        DWORD bytes = 0;
        if (RegGetValueW(key_, nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
            return std::nullopt;
        std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        if (RegGetValueW(key_, nullptr, name, RRF_RT_REG_SZ, nullptr, value.data(), &bytes) != ERROR_SUCCESS)
            return std::nullopt;
        value.resize(wcsnlen(value.c_str(), value.size()));
        if (value.empty()) return std::nullopt;
        return value;
    }

private:
    HKEY key_ = nullptr;
};

std::optional<std::wstring> known_folder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    HRESULT hr = SHGetKnownFolderPath(id, 0, nullptr, &path);
    std::optional<std::wstring> out;
    if (SUCCEEDED(hr) && path != nullptr) out = std::wstring(path);
    CoTaskMemFree(path);
    return out;
}

bool exists(const std::wstring& file) {
    DWORD attributes = GetFileAttributesW(file.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// One place the runtime may be registered: per machine in the 32-bit view
// (WOW6432Node, where the 64-bit installer writes), per machine in the 64-bit
// view, or per user.
struct Registration {
    HKEY root;
    REGSAM view;
    const KNOWNFOLDERID& default_parent;  // parent of the default install folder
};

std::optional<Runtime> find_in(const Channel& channel, const Registration& where) {
    const std::wstring clients = std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\") + channel.client_id;
    RegKey key(where.root, clients, where.view);
    if (!key) return std::nullopt;
    std::optional<std::wstring> version = key.string(L"pv");
    if (!version || *version == L"0.0.0.0") return std::nullopt;

    // The version folder: under "location" when the key names it, else the
    // folder the updater records for the engine, else the default install
    // folder.
    std::vector<std::wstring> folders;
    if (auto location = key.string(L"location")) folders.push_back(*location + L"\\" + *version);
    const std::wstring state = std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\") + channel.client_id;
    if (auto recorded = RegKey(where.root, state, where.view).string(L"EBWebView")) folders.push_back(*recorded);
    if (auto parent = known_folder(where.default_parent)) folders.push_back(*parent + channel.folder + *version);

    for (const std::wstring& folder : folders) {
        std::wstring dll = folder + kEngineDll;
        if (exists(dll)) return Runtime{*version, dll};
    }
    return std::nullopt;
}

std::optional<std::wstring> variable(const wchar_t* name) {
    DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    DWORD got = GetEnvironmentVariableW(name, value.data(), size);
    if (got == 0 || got >= size) return std::nullopt;
    value.resize(got);
    return value;
}

// This executable's file name ("morvela.exe"), the policy values' name.
std::wstring executable_name() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD got = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (got == 0) return {};
        if (got < path.size()) {
            path.resize(got);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(path.find_last_of(L"\\/") + 1);
}

// A policy value: HKLM before HKCU, the executable's name before "*" (never
// "*" for the profile folder: one folder for every program would mix their
// profiles).
std::optional<std::wstring> policy(const wchar_t* setting, const std::wstring& app, bool any_app = true) {
    const std::wstring key = std::wstring(L"Software\\Policies\\Microsoft\\Edge\\WebView2\\") + setting;
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        RegKey values(root, key, 0);
        if (!values) continue;
        if (auto v = values.string(app.c_str())) return v;
        if (!any_app) continue;
        if (auto v = values.string(L"*")) return v;
    }
    return std::nullopt;
}

// "0,1,2,3": the channels by index; an entry that is not one of them counts
// as stable.
std::array<bool, 4> channel_set(const std::wstring& list) {
    std::array<bool, 4> set{};
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(L',', start);
        std::wstring entry = list.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
        while (!entry.empty() && entry.front() == L' ') entry.erase(entry.begin());
        while (!entry.empty() && entry.back() == L' ') entry.pop_back();
        const bool valid = entry.size() == 1 && entry[0] >= L'0' && entry[0] <= L'3';
        set[valid ? static_cast<size_t>(entry[0] - L'0') : 0] = true;
        if (comma == std::wstring::npos) break;
        start = comma + 1;
    }
    return set;
}

// A relative browser folder is relative to the executable's folder.
std::wstring absolute_folder(const std::wstring& folder) {
    if (folder.size() >= 2 && (folder[1] == L':' || (folder[0] == L'\\' && folder[1] == L'\\'))) return folder;
    std::wstring path(MAX_PATH, L'\0');
    DWORD got = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(got);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + folder;
}

}  // namespace

Overrides read_overrides() {
    Overrides o;
    o.browser_folder = variable(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
    o.user_data_folder = variable(L"WEBVIEW2_USER_DATA_FOLDER");
    o.additional_arguments = variable(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS");
    std::optional<std::wstring> preference = variable(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE");
    std::optional<std::wstring> search_kind = variable(L"WEBVIEW2_CHANNEL_SEARCH_KIND");
    std::optional<std::wstring> channels = variable(L"WEBVIEW2_RELEASE_CHANNELS");
    // The registry is read only when no variable is set.
    if (!o.browser_folder && !o.user_data_folder && !o.additional_arguments && !preference && !search_kind &&
        !channels) {
        const std::wstring app = executable_name();
        o.browser_folder = policy(L"BrowserExecutableFolder", app);
        o.user_data_folder = policy(L"UserDataFolder", app, /*any_app=*/false);
        o.additional_arguments = policy(L"AdditionalBrowserArguments", app);
        preference = policy(L"ReleaseChannelPreference", app);
        search_kind = policy(L"ChannelSearchKind", app);
        channels = policy(L"ReleaseChannels", app);
    }
    o.reverse_channels = (preference && *preference == L"1") || (search_kind && *search_kind == L"1");
    if (channels) o.channels = channel_set(*channels);
    // A relative profile folder is relative to the executable's folder, as a
    // relative browser folder is.
    if (o.user_data_folder && !o.user_data_folder->empty()) o.user_data_folder = absolute_folder(*o.user_data_folder);
    return o;
}

std::optional<Runtime> find_runtime(const Overrides& overrides) {
    if (overrides.browser_folder && !overrides.browser_folder->empty()) {
        const std::wstring folder = absolute_folder(*overrides.browser_folder);
        std::wstring dll = folder + kEngineDll;
        if (!exists(dll)) return std::nullopt;
        return Runtime{folder, dll, true};
    }
    const std::array<Registration, 3> places = {{
        {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, kProgramFilesX86},
        {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, kProgramFilesX86},
        {HKEY_CURRENT_USER, 0, kLocalAppData},
    }};
    for (size_t i = 0; i < kChannels.size(); ++i) {
        const size_t index = overrides.reverse_channels ? kChannels.size() - 1 - i : i;
        if (overrides.channels && !(*overrides.channels)[index]) continue;  // none in the set: no runtime
        const Channel& channel = kChannels[index];
        for (const Registration& where : places)
            if (auto runtime = find_in(channel, where)) return runtime;
    }
    return std::nullopt;
}

// The engine DLL's exported entry point, which the SDK's loader calls after
// the same lookup. Microsoft does not document it; the signature is the one
// the loader calls it with (see docs/WINDOWS.md):
// (bool, runtime type 0 = installed runtime or 1 = fixed-version folder,
// user data folder, options, completion handler). Everything that relies on
// it is in this function.
HRESULT create_environment(const Runtime& runtime, const std::wstring& user_data_folder,
                           ICoreWebView2EnvironmentOptions* options,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    using CreateInternal = HRESULT(STDMETHODCALLTYPE*)(bool, int, LPCWSTR, IUnknown*,
                                                       ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
    constexpr int kInstalledRuntime = 0;
    constexpr int kFixedVersionRuntime = 1;

    HMODULE dll = LoadLibraryW(runtime.dll.c_str());
    if (dll == nullptr) return HRESULT_FROM_WIN32(GetLastError());
    FARPROC entry = GetProcAddress(dll, "CreateWebViewEnvironmentWithOptionsInternal");
    if (entry == nullptr) return HRESULT_FROM_WIN32(GetLastError());
    auto create = reinterpret_cast<CreateInternal>(reinterpret_cast<void (*)()>(entry));
    return create(true, runtime.fixed_version ? kFixedVersionRuntime : kInstalledRuntime,
                  user_data_folder.empty() ? nullptr : user_data_folder.c_str(), options, handler);
}

}  // namespace vireo::wv2

namespace vireo::win32 {

std::optional<std::wstring> find_webview2_runtime() {
    if (auto runtime = wv2::find_runtime(wv2::read_overrides())) return runtime->version;
    return std::nullopt;
}

}  // namespace vireo::win32
