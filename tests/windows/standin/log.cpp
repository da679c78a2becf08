// The stand-in's call log: one line per call into the runtime, appended to
// the file named by VIREO_STANDIN_LOG and kept in memory for the scenario's
// waits; and the loud failure for calls the contract forbids.
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "standin.hpp"

namespace standin {
namespace {

std::mutex lock;
std::vector<std::string> lines;

std::wstring variable(const wchar_t* name) {
    wchar_t buffer[1024];
    DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
    return n > 0 && n < 1024 ? std::wstring(buffer, n) : std::wstring();
}

// The log file, opened once for appending (shared, so the test can read it).
HANDLE log_file() {
    static HANDLE file = [] {
        std::wstring path = variable(L"VIREO_STANDIN_LOG");
        if (path.empty()) return INVALID_HANDLE_VALUE;
        return CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }();
    return file;
}

}  // namespace

std::string narrow(std::wstring_view text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring widen(std::string_view text) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string show(LPCWSTR text) { return text == nullptr ? "(null)" : narrow(text); }

void log(const std::string& line) {
    std::lock_guard guard(lock);
    lines.push_back(line);
    HANDLE file = log_file();
    if (file == INVALID_HANDLE_VALUE) return;
    std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

const std::vector<std::string>& logged() { return lines; }

void violation(const std::string& why) {
    log("VIOLATION " + why);
    std::fprintf(stderr, "standin: %s\n", why.c_str());
    std::fflush(stderr);
    // Straight out: the program's own handlers must not swallow this.
    TerminateProcess(GetCurrentProcess(), 70);
    std::abort();
}

LPWSTR co_task_string(std::wstring_view text) {
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (out == nullptr) violation("out of memory");
    text.copy(out, text.size());
    out[text.size()] = L'\0';
    return out;
}

}  // namespace standin
