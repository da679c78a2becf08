// Downloads in the real engine: attachment and <a download> links clicked
// with real input land in the person's download folder (a private
// XDG_DOWNLOAD_DIR) under plain, never-reused names, the page stays, and
// the download bar names the saved file and shows it in its folder through
// a stand-in file manager, or says why a download failed.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "files.hpp"
#include "host.hpp"
#include "http_server.hpp"
#include "input.hpp"
#include "session_bus.hpp"
#include "shell_widgets.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const char kReportBytes[] = "id,name\n1,Ada\n2,\"Grace\"\n\0\xff binary tail\n";
// The length is given explicitly because the text contains a NUL byte, where construction from a
// plain pointer would stop. The minus 1 drops the literal's own terminator.
const std::string kReport(kReportBytes, sizeof kReportBytes - 1);
const std::string kNotes = "notes from an <a download> link\n";

// Every entry in `dir` (not recursive), by name: a file's bytes, or
// "<folder>" for a folder (a running download's working folder).
std::map<std::string, std::string> files_in(const fs::path& dir) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        files[entry.path().filename().string()] = entry.is_directory(ec) ? "<folder>" : read_file(entry);
    return files;
}

// Text for failure messages: a file a.txt holding "hi" gives "'a.txt' (2 bytes) ". The trailing
// space lets the caller's next word follow directly.
std::string names(const std::map<std::string, std::string>& files) {
    std::string text;
    for (const auto& [name, bytes] : files) text += "'" + name + "' (" + std::to_string(bytes.size()) + " bytes) ";
    return text.empty() ? "nothing" : text;
}

TEST(Downloads, ClickedLinksAreSavedUnderFreePlainNamesAndShownInTheBar) {
    TempDir home;
    const fs::path folder = home.path() / "fetched";
    set_download_dir(home.path(), folder.string());

    SessionBus bus;
    FileManagerService file_manager(bus.address());
    ASSERT_TRUE(file_manager.ready()) << "the stand-in file manager did not take its name";
    HttpServer server;
    server.page("/", "<!doctype html><title>files</title><body style='font: 20px sans-serif'>"
                     "<p><a id='report' href='/report.csv'>Get the report</a></p>"
                     "<p><a id='notes' href='/notes.txt' download='../../outside/notes.txt'>Get the notes</a></p>");
    server.page("/report.csv", kReport, "text/csv", {{"Content-Disposition", "attachment; filename=\"report.csv\""}});
    server.page("/notes.txt", kNotes, "text/plain");
    Host host(json::array({{{"label", "main"},
                            {"url", server.url("/")},
                            {"title", "vireo-e2e-downloads"},
                            {"width", 900},
                            {"height", 600}}}),
              home.str(),
              {{"XDG_CONFIG_HOME", (home.path() / "config").string()}, {"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    ASSERT_TRUE(host.wait_loaded(server.url("/"))) << "stderr: " << host.process().stderr_text();
    ASSERT_EQ(host.eval("window.__marker = 'stayed'; return true;"), true);
    auto xid = find_window("vireo-e2e-downloads");
    ASSERT_TRUE(xid) << "no window titled vireo-e2e-downloads";

    const struct {
        std::string link;
        std::string saved;  // the new file's name
        std::string bytes;
    } clicks[] = {
        {"report", "report.csv", kReport},
        {"report", "report (1).csv", kReport},  // the first one is never overwritten
        {"notes", "notes.txt", kNotes},         // the suggested path is reduced to its name
    };
    std::map<std::string, std::string> expected;
    for (const auto& c : clicks) {
        ASSERT_TRUE(click_element(host, *xid, "document.getElementById('" + c.link + "')")) << "xdotool failed";
        expected[c.saved] = c.bytes;
        // Complete files only: a temporary file in the folder does not count.
        const bool saved = wait_until([&] { return files_in(folder) == expected; }, 15s);
        ASSERT_TRUE(saved) << "after clicking #" << c.link << " expected " << names(expected) << "in " << folder
                           << ", found " << names(files_in(folder)) << "; stderr: " << host.process().stderr_text();
        std::string seen;
        EXPECT_TRUE(wait_widget(host, "vireo-download", c.saved, seen))
            << "expected a download bar naming '" << c.saved << "', saw: " << seen;
    }
    EXPECT_FALSE(fs::exists(home.path() / "outside")) << "a suggested path left the download folder";
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(fs::status(folder / "report.csv").permissions(), fs::perms(0666 & ~mask))
        << "a saved file should get the mode of any new file (umask " << mask << ")";
    EXPECT_TRUE(
        host.wait_for("location.href === " + json(server.url("/")).dump() + " && window.__marker === 'stayed'", 2s))
        << "the page moved to " << host.eval("return location.href;");
    std::string seen;
    auto bar = wait_widget(host, "vireo-download", "report (1).csv", seen);
    ASSERT_TRUE(bar) << seen;
    EXPECT_TRUE(bar->button("Open")) << bar->describe();
    EXPECT_TRUE(screenshot((artefact_dir() / "download-bar.png").string()));

    ASSERT_TRUE(click_button(*xid, *bar, "Show in folder")) << "no button to show the file: " << bar->describe();
    std::unique_ptr<char, decltype(&g_free)> uri_text(
        g_filename_to_uri((fs::canonical(folder) / "report (1).csv").c_str(), nullptr, nullptr), g_free);
    const std::string uri = uri_text.get();
    const std::vector<FileManagerService::Call> shown{{"ShowItems", {uri}}};
    EXPECT_TRUE(wait_until([&] { return file_manager.calls() == shown; }, 10s))
        << "expected the file manager to be asked to show " << uri << ", it got " << file_manager.calls().size()
        << " call(s)"
        << (file_manager.calls().empty()
                ? ""
                : ": " + file_manager.calls()[0].method + " " +
                      (file_manager.calls()[0].uris.empty() ? "" : file_manager.calls()[0].uris[0]));

    // A download folder that cannot be made (a file holds its name): the bar
    // says so, and nothing is written.
    fs::rename(folder, home.path() / "kept");
    std::ofstream(folder) << "in the way";
    ASSERT_TRUE(click_element(host, *xid, "document.getElementById('report')")) << "xdotool failed";
    EXPECT_TRUE(wait_widget(host, "vireo-download", "Could not be downloaded", seen))
        << "expected a download bar saying the download failed, saw: " << seen;
    EXPECT_EQ(read_file(folder), "in the way");
    EXPECT_EQ(files_in(home.path() / "kept"), expected) << "found " << names(files_in(home.path() / "kept"));
}

}  // namespace
}  // namespace e2e
