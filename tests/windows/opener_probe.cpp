// Drives the Windows openers the way the opener extension does, for the
// Wine tests:
//   opener_probe open <target> [--with <program>]
//   opener_probe reveal <path>...
// prints "ok" or "error: <text>" and exits 0 or 1. Started by the opener as
// a named program (VIREO_PROBE_RECORD set, first argument not a command),
// it appends its own command line's arguments to that file instead.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "opener/platform.hpp"
#include "os/windows/text.hpp"

namespace {

// The command line after the program name, exactly as the parent passed it.
std::wstring arguments_text() {
    const wchar_t* p = GetCommandLineW();
    bool quoted = false;
    for (; *p != L'\0'; ++p) {
        if (*p == L'"') quoted = !quoted;
        else if (*p == L' ' && !quoted) break;
    }
    while (*p == L' ') ++p;
    return p;
}

int report(const vireo::Result<void>& result) {
    if (result) {
        std::puts("ok");
        return 0;
    }
    std::printf("error: %s\n", result.error().c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    int n = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &n);
    for (int i = 0; i < n; ++i) args.push_back(vireo::win32::narrow(wide[i]));
    LocalFree(wide);
    (void)argc;
    (void)argv;

    const std::string command = args.size() > 1 ? args[1] : "";
    if (command != "open" && command != "reveal") {
        const char* record = std::getenv("VIREO_PROBE_RECORD");
        if (record == nullptr) {
            std::fputs("usage: opener_probe open <target> [--with <program>] | reveal <path>...\n", stderr);
            return 2;
        }
        FILE* out = std::fopen(record, "ab");
        if (out == nullptr) return 3;
        std::string line = vireo::win32::narrow(arguments_text()) + "\n";
        std::fwrite(line.data(), 1, line.size(), out);
        std::fclose(out);
        return 0;
    }

    auto opener = vireo::opener::system_opener();
    if (command == "open" && (args.size() == 3 || (args.size() == 5 && args[3] == "--with"))) {
        std::optional<std::string_view> program;
        if (args.size() == 5) program = args[4];
        return report(opener->open(args[2], program));
    }
    if (command == "reveal") {
        std::vector<std::string> paths(args.begin() + 2, args.end());
        return report(opener->reveal(paths));
    }
    std::fputs("bad arguments\n", stderr);
    return 2;
}
