// Opening targets and showing files on Windows: the shell's default
// handlers through ShellExecuteExW, folders and selections through
// SHOpenFolderAndSelectItems.
//   https://learn.microsoft.com/windows/win32/api/shellapi/nf-shellapi-shellexecuteexw
//   https://learn.microsoft.com/windows/win32/api/shlobj_core/nf-shlobj_core-shopenfolderandselectitems
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <filesystem>
#include <memory>
#include <system_error>
#include <type_traits>
#include <vector>

#include "vireo/system.hpp"
#include "opener/platform.hpp"
#include "opener/reveal.hpp"
#include "vireo/system.hpp"

namespace vireo::opener {
namespace {

namespace fs = std::filesystem;
using win32::narrow;
using win32::widen;

// The structure size the shell checks on 64-bit Windows.
static_assert(sizeof(SHELLEXECUTEINFOW) == 112);

struct ItemListDeleter {
    void operator()(ITEMIDLIST* list) const noexcept { ILFree(list); }
};
using ItemList = std::unique_ptr<ITEMIDLIST, ItemListDeleter>;

Result<void> last_error() { return fail(os::error_text(static_cast<int>(GetLastError()))); }

struct HandleCloser {
    void operator()(HANDLE h) const noexcept { CloseHandle(h); }
};
using FileHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

// "\\?\C:\dir" -> "C:\dir" when the shorter form names the same path.
std::wstring without_verbatim_prefix(std::wstring path) {
    constexpr std::wstring_view prefix = L"\\\\?\\";
    if (path.starts_with(prefix) && path.size() - prefix.size() < MAX_PATH && path.size() >= prefix.size() + 3 &&
        path[prefix.size() + 1] == L':' && path[prefix.size() + 2] == L'\\')
        path.erase(0, prefix.size());
    return path;
}

// One ShellExecuteExW call: mask 0, no window, normal show command; nothing
// waits for what it starts.
Result<void> shell_execute(const std::wstring& file, const wchar_t* parameters, const wchar_t* verb,
                           const wchar_t* class_name) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = 0;
    info.hwnd = nullptr;
    info.lpVerb = verb;
    info.lpFile = file.c_str();
    info.lpParameters = parameters;
    info.lpDirectory = nullptr;
    info.nShow = SW_SHOWNORMAL;
    info.lpClass = class_name;
    if (ShellExecuteExW(&info) != TRUE) return last_error();
    return {};
}

// The final path of an existing file or folder as the system resolves it
// (links and junctions followed), or the system's own error. The C++
// library's canonical() on mingw reports C errno values and does not
// resolve junctions, so the file system is asked directly.
Result<std::wstring> final_path(const std::wstring& path) {
    FileHandle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        file.release();
        return fail(os::error_text(static_cast<int>(GetLastError())));
    }
    std::wstring out(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetFinalPathNameByHandleW(file.get(), out.data(), static_cast<DWORD>(out.size()),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return fail(os::error_text(static_cast<int>(GetLastError())));
        if (n < out.size()) {
            out.resize(n);
            return without_verbatim_prefix(out);
        }
        out.resize(n);
    }
}

// Shows a folder in the file browser, the folder itself being the item.
bool show_folder(const std::wstring& target) {
    auto canonical = final_path(target);
    if (!canonical) return false;
    (void)CoInitialize(nullptr);
    ItemList folder(ILCreateFromPathW(canonical->c_str()));
    if (!folder) return false;
    LPCITEMIDLIST items[] = {folder.get()};
    return SUCCEEDED(SHOpenFolderAndSelectItems(folder.get(), 1, items, 0));
}

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

class Win32Opener final : public Opener {
public:
    Result<void> open(std::string_view target_text, std::optional<std::string_view> program) override {
        // The shell takes zero-terminated strings: a NUL would open something
        // other than what the scope admitted.
        if (has_nul(target_text) || (program && has_nul(*program)))
            return fail(os::error_text(ERROR_INVALID_PARAMETER));
        const std::wstring target = widen(target_text);
        if (program) return shell_execute(widen(*program), target.c_str(), nullptr, nullptr);

        // A failed query means there is no directory to show.
        std::error_code ec;
        if (!fs::is_directory(fs::path(target), ec)) return shell_execute(target, nullptr, nullptr, nullptr);
        if (show_folder(target)) return {};
        return shell_execute(target, nullptr, L"explore", L"folder");
    }

    Result<void> reveal(std::span<const std::string> paths) override {
        // Paths arrive as UTF-8 and cross into the file system as UTF-16.
        std::vector<fs::path> canonical;
        for (const std::string& path : paths) {
            if (has_nul(path)) return fail(os::error_text(ERROR_INVALID_PARAMETER));
            auto resolved = final_path(widen(path));
            if (!resolved) return Error{resolved.error()};
            canonical.emplace_back(*resolved);
        }
        if (canonical.empty()) return {};
        auto groups = group_by_parent(canonical);
        if (!groups) return Error{groups.error()};
        (void)CoInitialize(nullptr);
        for (const FolderGroup& group : *groups) {
            const std::wstring folder_path = without_verbatim_prefix(group.folder.wstring());
            ItemList folder(ILCreateFromPathW(folder_path.c_str()));
            if (!folder) return fail("Failed to convert path '" + narrow(folder_path) + "' to ITEMIDLIST");
            std::vector<ItemList> items;
            std::vector<LPCITEMIDLIST> raw;
            for (const fs::path& item : group.items) {
                const std::wstring item_path = without_verbatim_prefix(item.wstring());
                items.emplace_back(ILCreateFromPathW(item_path.c_str()));
                if (!items.back()) return fail("Failed to convert path '" + narrow(item_path) + "' to ITEMIDLIST");
                raw.push_back(items.back().get());
            }
            // Showing is best effort: a file browser that fails is not reported.
            (void)SHOpenFolderAndSelectItems(folder.get(), static_cast<UINT>(raw.size()), raw.data(), 0);
        }
        return {};
    }
};

}  // namespace

std::unique_ptr<Opener> system_opener() { return std::make_unique<Win32Opener>(); }

}  // namespace vireo::opener
