// Operating-system services on Windows: threads, the system's random
// generator, error texts, call stacks and the local application-data folder.
#include <windows.h>
#include <bcrypt.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/host/os.hpp"
#include "vireo/fatal.hpp"
#include "text.hpp"

namespace vireo::os {
namespace {

thread_local std::string t_name;

// SetThreadDescription exists from Windows 10 1607 on, and mingw does not
// declare it: looked up at run time, so older systems simply skip naming.
//   https://learn.microsoft.com/windows/win32/api/processthreadsapi/nf-processthreadsapi-setthreaddescription
using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE thread, PCWSTR description);

SetThreadDescriptionFn set_thread_description() {
    static const auto fn = [] {
        HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
        FARPROC proc = kernel32 != nullptr ? GetProcAddress(kernel32, "SetThreadDescription") : nullptr;
        return reinterpret_cast<SetThreadDescriptionFn>(reinterpret_cast<void (*)()>(proc));
    }();
    return fn;
}

struct ThreadStart {
    std::string name;
    std::function<void()> fn;
};

DWORD WINAPI thread_main(void* arg) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
    set_current_thread_name(start->name);
    // Nothing may unwind into the system's thread start-up.
    try {
        start->fn();
    } catch (const FatalError&) {
    } catch (const std::exception& e) {
        report_fatal(e.what());
    } catch (...) {
        report_fatal("unknown failure on thread " + start->name);
    }
    return 0;
}

}  // namespace

uint64_t current_thread_id() { return GetCurrentThreadId(); }

std::string current_thread_name() { return t_name.empty() ? std::string("<unnamed>") : t_name; }

void set_current_thread_name(std::string_view name, bool) {
    t_name = std::string(name);
    // A thread description never renames the process on Windows, so the
    // main thread gets its description too. Wine answers with a success
    // code other than S_OK; the result is not needed either way.
    if (auto fn = set_thread_description()) (void)SUCCEEDED(fn(GetCurrentThread(), win32::widen(name).c_str()));
}

Result<void> run_on_new_thread(size_t stack_size, std::string_view name, std::function<void()> fn) {
    auto start = std::make_unique<ThreadStart>(ThreadStart{std::string(name), std::move(fn)});
    // The size is the reservation, not the initial commit, so the thread's
    // stack is exactly `stack_size` whatever the executable's header says.
    HANDLE thread = CreateThread(nullptr, stack_size, thread_main, start.get(), STACK_SIZE_PARAM_IS_A_RESERVATION,
                                 nullptr);
    if (thread == nullptr) return fail(error_text(static_cast<int>(GetLastError())));
    start.release();  // owned by the thread now
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return {};
}

size_t current_thread_stack_size() {
    // The stack is one reservation: add up the regions that share the
    // allocation base of a local variable's page.
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(&info, &info, sizeof info) == 0) return 0;
    const void* base = info.AllocationBase;
    size_t total = 0;
    auto* region = static_cast<const char*>(base);
    while (VirtualQuery(region, &info, sizeof info) != 0 && info.AllocationBase == base) {
        total += info.RegionSize;
        region += info.RegionSize;
    }
    return total;
}

std::array<uint8_t, 16> random_16() {
    std::array<uint8_t, 16> bytes{};
    NTSTATUS status = BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                      BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
        fatal(std::string("cannot read the system's random generator: NTSTATUS ") + code);
    }
    return bytes;
}

std::string error_text(int code) {
    return win32::system_message(static_cast<unsigned long>(code)) + " (os error " + std::to_string(code) + ")";
}

void maybe_print_backtrace() {
    const char* flag = std::getenv("VIREO_BACKTRACE");
    if (flag == nullptr || std::strcmp(flag, "0") == 0 || *flag == '\0') return;
    void* frames[62];  // the most CaptureStackBackTrace takes before Windows Server 2003
    USHORT n = CaptureStackBackTrace(0, 62, frames, nullptr);
    std::string out = "call stack:\n";
    for (USHORT i = 0; i < n; ++i) {
        // Module and offset: symbolise with addr2line against the build.
        HMODULE module = nullptr;
        wchar_t path[MAX_PATH] = L"?";
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(frames[i]), &module);
        if (module != nullptr) GetModuleFileNameW(module, path, MAX_PATH);
        char line[64];
        std::snprintf(line, sizeof line, "  #%-2u 0x%llx ", static_cast<unsigned>(i),
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(frames[i]) -
                                                      reinterpret_cast<uintptr_t>(module)));
        out += line;
        out += win32::narrow(path);
        out += "\n";
    }
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

Result<std::string> user_data_home() {
    // https://learn.microsoft.com/windows/win32/api/shlobj_core/nf-shlobj_core-shgetknownfolderpath
    PWSTR path = nullptr;
    HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path);
    std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(path, CoTaskMemFree);
    if (FAILED(hr) || path == nullptr)
        return fail("cannot find the local application-data folder: " + error_text(static_cast<int>(hr)));
    return win32::narrow(path);
}

std::map<std::string, std::string, std::less<>> user_directories() {
    // https://learn.microsoft.com/windows/win32/shell/knownfolderid
    const std::pair<const char*, const KNOWNFOLDERID*> known[] = {
        {"home", &FOLDERID_Profile},          {"data", &FOLDERID_RoamingAppData}, {"localData", &FOLDERID_LocalAppData},
        {"config", &FOLDERID_RoamingAppData}, {"cache", &FOLDERID_LocalAppData},  {"desktop", &FOLDERID_Desktop},
        {"document", &FOLDERID_Documents},    {"download", &FOLDERID_Downloads},  {"picture", &FOLDERID_Pictures},
        {"music", &FOLDERID_Music},           {"video", &FOLDERID_Videos},        {"public", &FOLDERID_Public},
        {"template", &FOLDERID_Templates},
    };
    std::map<std::string, std::string, std::less<>> dirs;
    for (const auto& [name, id] : known) {
        PWSTR path = nullptr;
        HRESULT hr = SHGetKnownFolderPath(*id, 0, nullptr, &path);
        std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> owned(path, CoTaskMemFree);
        if (SUCCEEDED(hr) && path != nullptr) dirs.emplace(name, win32::narrow(path));
    }
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n > 0 && n <= MAX_PATH) {
        std::wstring path(temp, n);
        while (path.size() > 3 && path.back() == L'\\') path.pop_back();
        dirs.emplace("temp", win32::narrow(path));
    }
    return dirs;
}

std::string current_directory() {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return {};
    std::wstring dir(size, L'\0');
    const DWORD written = GetCurrentDirectoryW(size, dir.data());
    dir.resize(written < size ? written : 0);
    return win32::narrow(dir);
}

}  // namespace vireo::os
