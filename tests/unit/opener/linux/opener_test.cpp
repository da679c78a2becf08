// The real Linux opener with targets full of shell syntax: a program named
// by `with` and the default handler (found through a private desktop entry)
// must each receive the target as one unchanged argument. Every case runs in
// a child process with its own XDG folders, because GLib reads them once.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "opener/platform.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Writes its argument count and arguments, each ending in NUL, to $RECORD.
constexpr std::string_view kRecorder =
    "#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" > \"$RECORD.part\" && mv \"$RECORD.part\" \"$RECORD\"\n";

class LinuxOpener : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vireo-opener-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "data/applications");
        fs::create_directories(root_ / "config");
        recorder_ = root_ / "bin/record-args";
        write(recorder_, kRecorder);
        fs::permissions(recorder_, fs::perms::owner_all);
        write(root_ / "data/applications/vireo-test-recorder.desktop",
              "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + recorder_.string() +
                  " %u\nNoDisplay=true\nMimeType=x-scheme-handler/https;x-scheme-handler/mailto;inode/directory;\n");
        write(root_ / "config/mimeapps.list",
              "[Default Applications]\nx-scheme-handler/https=vireo-test-recorder.desktop\n"
              "x-scheme-handler/mailto=vireo-test-recorder.desktop\ninode/directory=vireo-test-recorder.desktop\n");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    static void write(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

    // Opens `target` (with `program` when given) from a child process and
    // returns the arguments the started program received, or the error.
    std::pair<std::optional<std::vector<std::string>>, std::string> open(const std::string& target,
                                                                         std::optional<std::string> program) {
        const fs::path record = root_ / ("record-" + std::to_string(++calls_));
        const fs::path error = root_ / "error";
        const pid_t child = fork();
        if (child == 0) {
            setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
            setenv("XDG_DATA_DIRS", (root_ / "data").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
            setenv("XDG_CONFIG_DIRS", (root_ / "config").c_str(), 1);
            setenv("PATH", ((root_ / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
            setenv("RECORD", record.c_str(), 1);
            // No file manager to ask: folders go to the default handler.
            setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
            unsetenv("DISPLAY");
            auto opened = vireo::opener::system_opener()->open(target, program);
            if (!opened) write(error, opened.error());
            _exit(opened ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::ifstream in(error);
            std::stringstream text;
            text << in.rdbuf();
            return {std::nullopt, "open failed: " + text.str()};
        }
        // The program was started and not waited for: poll for its record.
        for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
            if (fs::exists(record)) {
                std::ifstream in(record, std::ios::binary);
                std::vector<std::string> fields;
                for (std::string field; std::getline(in, field, '\0');) fields.push_back(field);
                if (fields.empty() || fields.front() != std::to_string(fields.size() - 1))
                    return {std::nullopt, "garbled record"};
                fields.erase(fields.begin());
                return {fields, ""};
            }
            std::this_thread::sleep_for(20ms);
        }
        return {std::nullopt, "the program never ran"};
    }

    fs::path root_;
    fs::path recorder_;
    int calls_ = 0;
};

std::string percent_decoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

const std::vector<std::string> kHostileUrls = {
    "https://example.com/a b",
    "https://example.com/$(touch /tmp/vireo-pwned)",
    "https://example.com/`id`;ls|cat&&x>y<z",
    "https://example.com/'single'\"double\"\\back",
    "https://example.com/line\nnext\rline\ttab",
    "https://example.com/*?[a]~#frag$HOME%20%u%U%f",
    "mailto:a@b.c?subject=hi there;rm -rf ~&body=\"x\"",
};

TEST_F(LinuxOpener, NamedProgramGetsTheTargetAsOneUnchangedArgument) {
    std::vector<std::string> targets = kHostileUrls;
    // Paths too: open_path hands the path over as written.
    targets.push_back((root_ / "dir with space/quote'\"/new\nline;$(id)").string());
    targets.push_back("relative `name` & more");
    for (const std::string& target : targets) {
        auto [args, error] = open(target, recorder_.string());
        ASSERT_TRUE(args) << error << " for " << target;
        EXPECT_EQ(*args, std::vector<std::string>{target}) << target;
    }
    // The program is found on PATH by name as well.
    auto [args, error] = open(kHostileUrls[1], "record-args");
    ASSERT_TRUE(args) << error;
    EXPECT_EQ(*args, std::vector<std::string>{kHostileUrls[1]});
    EXPECT_FALSE(fs::exists("/tmp/vireo-pwned"));
}

TEST_F(LinuxOpener, DefaultHandlerGetsTheUrlAsOneUnchangedArgument) {
    for (const std::string& url : kHostileUrls) {
        auto [args, error] = open(url, std::nullopt);
        ASSERT_TRUE(args) << error << " for " << url;
        EXPECT_EQ(*args, std::vector<std::string>{url}) << url;
    }
    EXPECT_FALSE(fs::exists("/tmp/vireo-pwned"));
}

TEST_F(LinuxOpener, DefaultHandlerGetsAFolderAsItsFileUri) {
    const fs::path folder = root_ / "a folder;$(id)'x'";
    fs::create_directories(folder);
    auto [args, error] = open(folder.string(), std::nullopt);
    ASSERT_TRUE(args) << error;
    ASSERT_EQ(args->size(), 1u);
    // GIO hands the folder's file:// URI over as the path itself (or as the
    // escaped URI to a handler that wants one), never split.
    const std::string& got = args->front();
    EXPECT_TRUE(got == folder.string() || percent_decoded(got) == "file://" + folder.string()) << got;
}

TEST_F(LinuxOpener, NulInTheTargetIsRefusedBeforeAnythingStarts) {
    auto [args, error] = open(std::string("https://example.com/a\0b", 23), recorder_.string());
    EXPECT_FALSE(args);
    EXPECT_NE(error.find("open failed"), std::string::npos) << error;
}

}  // namespace
