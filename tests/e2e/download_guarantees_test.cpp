// What a download guarantees against a hostile server, page or neighbour,
// in the real engine with real clicks: a file is saved only when whole; a
// response the page cannot show is saved whatever its type; no symlink in
// the folder is followed or replaced; the home folder in any spelling is
// not the download folder; a page gets one download of its own before the
// person is asked, and its bars never grow the window; closing with a
// download running asks first, before the page's own question.
#include <glib.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include "files.hpp"
#include "host.hpp"
#include "http_server.hpp"
#include "input.hpp"
#include "lying_server.hpp"
#include "shell_widgets.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// What is in `dir` (not recursive): regular files by name with their bytes;
// anything else (a folder, a symlink) as "<kind>".
std::map<std::string, std::string> entries_in(const fs::path& dir) {
    std::map<std::string, std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const auto status = entry.symlink_status(ec);  // an entry may go meanwhile
        found[entry.path().filename().string()] = fs::is_symlink(status)     ? "<symlink>"
                                                  : fs::is_directory(status) ? "<folder>"
                                                                             : read_file(entry.path());
    }
    return found;
}

// How many saved (regular) files `dir` holds: a download's working folder
// does not count.
size_t saved_files(const fs::path& dir) {
    size_t n = 0;
    for (const auto& [name, bytes] : entries_in(dir)) n += !bytes.starts_with("<");
    return n;
}

std::string describe(const std::map<std::string, std::string>& entries) {
    std::string text;
    for (const auto& [name, bytes] : entries)
        text += "'" + name + "' (" + (bytes.starts_with("<") ? bytes : std::to_string(bytes.size()) + " bytes") + ") ";
    return text.empty() ? "nothing" : text;
}

// One run of the shell on one page, with a private home and download folder.
struct Shell {
    TempDir home;
    fs::path folder;
    std::unique_ptr<Host> host;
    std::string xid;

    // `download_dir` as written in user-dirs.dirs ("$HOME/..." allowed);
    // empty: <home>/fetched.
    void start(const std::string& url, std::string download_dir = "", int height = 600) {
        folder = home.path() / "fetched";
        if (download_dir.empty()) download_dir = folder.string();
        set_download_dir(home.path(), download_dir);
        host = std::make_unique<Host>(
            json::array({{{"label", "main"},
                          {"url", url},
                          {"title", "vireo-e2e-download-guarantees"},
                          {"width", 900},
                          {"height", height}}}),
            (home.path() / "data").string(),
            std::map<std::string, std::string>{{"HOME", home.str()},
                                               {"XDG_CONFIG_HOME", (home.path() / "config").string()}});
        ASSERT_TRUE(host->wait_loaded(url)) << "stderr: " << host->process().stderr_text();
        auto found = find_window("vireo-e2e-download-guarantees");
        ASSERT_TRUE(found) << "no window titled vireo-e2e-download-guarantees";
        xid = *found;
    }
    void click(const std::string& id) {
        ASSERT_TRUE(click_element(*host, xid, "document.getElementById('" + id + "')")) << "xdotool failed on #" << id;
    }
    std::string stderr_text() { return host->process().stderr_text(); }
};

std::string links(const std::vector<std::pair<std::string, std::string>>& id_href) {
    std::string html = "<!doctype html><title>files</title><body style='font: 20px sans-serif'>";
    for (const auto& [id, href] : id_href) html += "<p><a id='" + id + "' href='" + href + "'>" + id + "</a></p>";
    return html;
}

TEST(DownloadGuarantees, AFileIsSavedOnlyWhenTheServerSentItWhole) {
    LyingServer server;
    const std::string whole(1000, 'w');
    const struct {
        std::string link;
        std::string head;
        std::string body;
        std::string saved;  // empty: nothing may be saved
        std::string bar;
    } cases[] = {
        {"short",
         "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 1048576\r\n"
         "Content-Disposition: attachment; filename=\"short.bin\"\r\nConnection: close",
         std::string(500000, 's'), "", "Could not be downloaded: the connection closed before the end"},
        {"missing",
         "HTTP/1.1 404 Not Found\r\nContent-Type: application/octet-stream\r\nContent-Length: 26\r\n"
         "Connection: close",
         "<h1>no such file here</h1>", "", "Could not be downloaded"},  // the engine's own refusal of an error page
        {"whole",
         "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 1000\r\n"
         "Content-Disposition: attachment; filename=\"whole.bin\"\r\nConnection: close",
         whole, "whole.bin", "Saved in"},
    };
    std::vector<std::pair<std::string, std::string>> page;
    for (const auto& c : cases) {
        server.answer("/" + c.link, {c.head, c.body});
        page.emplace_back(c.link, "/" + c.link);
    }
    server.answer("/", {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close", links(page)});
    Shell shell;
    ASSERT_NO_FATAL_FAILURE(shell.start(server.url("/")));
    std::map<std::string, std::string> expected;
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(shell.click(c.link));
        std::string seen;
        EXPECT_TRUE(wait_widget(*shell.host, "vireo-download", c.bar, seen, 20s))
            << "#" << c.link << ": expected a bar saying '" << c.bar << "', saw: " << seen;
        if (!c.saved.empty()) expected[c.saved] = c.body;
        EXPECT_TRUE(wait_until([&] { return entries_in(shell.folder) == expected; }, 10s))
            << "#" << c.link << ": expected " << describe(expected) << "in the folder, found "
            << describe(entries_in(shell.folder)) << "; stderr: " << shell.stderr_text();
    }
}

TEST(DownloadGuarantees, EveryResponseThePageCannotShowIsSaved) {
    HttpServer server;
    const std::string zip("PK\x03\x04 not really a zip\0\x01", 23);
    const struct {
        std::string link;
        std::string type;
        std::string saved;
    } cases[] = {
        {"archive.zip", "application/zip", "archive.zip"},
        {"data.bin", "application/octet-stream", "data.bin"},
        {"tool.xyz", "application/x-unknown-thing", "tool.xyz"},
    };
    std::vector<std::pair<std::string, std::string>> page;
    for (const auto& c : cases) {
        server.page("/files/" + c.link, zip, c.type);  // no Content-Disposition
        page.emplace_back(c.link, "/files/" + c.link);
    }
    server.page("/", links(page));
    Shell shell;
    ASSERT_NO_FATAL_FAILURE(shell.start(server.url("/")));
    std::map<std::string, std::string> expected;
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(shell.click(c.link));
        expected[c.saved] = zip;
        EXPECT_TRUE(wait_until([&] { return entries_in(shell.folder) == expected; }, 15s))
            << "a link to " << c.link << " (" << c.type << ", no Content-Disposition): expected " << describe(expected)
            << "in the folder, found " << describe(entries_in(shell.folder)) << "; stderr: " << shell.stderr_text();
        std::string seen;
        EXPECT_TRUE(wait_widget(*shell.host, "vireo-download", c.saved, seen))
            << "no bar for " << c.saved << ": " << seen;
    }
    EXPECT_TRUE(shell.host->wait_for("location.pathname === '/'", 2s))
        << "the page moved to " << shell.host->eval("return location.href;");
}

// A neighbour that can write in the folder: for every new entry X it plants
// X.wkdownload (the engine's own working name beside X) as a symlink to a
// file outside the folder, the moment X appears.
class SymlinkPlanter {
public:
    SymlinkPlanter(const fs::path& folder, const fs::path& target) : folder_(folder), target_(target) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO);
        thread_ = std::thread([this] { run(); });
    }
    ~SymlinkPlanter() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    size_t planted() const { return planted_; }

private:
    void run() {
        alignas(inotify_event) char buffer[4096];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->len == 0) continue;
                const std::string name = event->name;
                if (name.ends_with(".wkdownload")) continue;  // its own
                if (::symlink(target_.c_str(), (folder_ / (name + ".wkdownload")).c_str()) == 0) ++planted_;
            }
        }
    }
    fs::path folder_, target_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> planted_{0};
    std::thread thread_;
};

TEST(DownloadGuarantees, NoSymlinkInTheFolderIsFollowedOrReplaced) {
    HttpServer server;
    const std::string report = "id,name\n1,Ada\n";
    const std::string notes = "notes\n";
    server.page("/report.csv", report, "text/csv", {{"Content-Disposition", "attachment; filename=\"report.csv\""}});
    server.page("/notes.txt", notes, "text/plain", {{"Content-Disposition", "attachment; filename=\"notes.txt\""}});
    server.page("/", links({{"report", "/report.csv"}, {"notes", "/notes.txt"}}));
    struct Click {
        std::string link;
        std::string saved;
        std::string bytes;
    };
    const struct {
        std::string name;
        std::map<std::string, std::string> links;  // planted before: name in the folder -> target in outside/
        bool neighbour;                            // a SymlinkPlanter races the downloads
        std::vector<Click> clicks;
    } cases[] = {
        {"a neighbour plants links under the engine's working names",
         {},
         true,
         {{"report", "report.csv", report}, {"report", "report (1).csv", report}}},
        {"a dangling link holds the name", {{"report.csv", "missing"}}, false, {{"report", "report (1).csv", report}}},
        {"a live link holds the name", {{"notes.txt", "victim"}}, false, {{"notes", "notes (1).txt", notes}}},
    };
    const std::string victim_bytes = "#!/bin/sh\necho precious\n";
    for (const auto& c : cases) {
        Shell shell;
        const fs::path outside = shell.home.path() / "outside";
        fs::create_directories(outside);
        std::ofstream(outside / "victim") << victim_bytes;
        ASSERT_NO_FATAL_FAILURE(shell.start(server.url("/")));
        fs::create_directories(shell.folder);
        for (const auto& [name, target] : c.links) fs::create_symlink(outside / target, shell.folder / name);
        std::optional<SymlinkPlanter> planter;
        if (c.neighbour) planter.emplace(shell.folder, outside / "victim");

        std::set<std::string> saved;
        for (const Click& click : c.clicks) {
            ASSERT_NO_FATAL_FAILURE(shell.click(click.link));
            std::string seen;
            EXPECT_TRUE(wait_widget(*shell.host, "vireo-download", "Saved in", seen, 15s) &&
                        wait_until([&] { return fs::exists(fs::symlink_status(shell.folder / click.saved)); }, 5s))
                << c.name << ", #" << click.link << ": expected '" << click.saved << "' to be saved, saw: " << seen
                << "; the folder holds " << describe(entries_in(shell.folder)) << "; stderr: " << shell.stderr_text();
            saved.insert(click.saved);
            struct stat st {};
            ASSERT_EQ(::lstat((shell.folder / click.saved).c_str(), &st), 0) << c.name << ": " << click.saved;
            EXPECT_TRUE(S_ISREG(st.st_mode))
                << c.name << ": " << click.saved << " is not a plain file (mode " << std::oct << st.st_mode << ")";
            EXPECT_EQ(st.st_mode & 0111, 0u) << c.name << ": " << click.saved << " is executable";
            EXPECT_EQ(read_file(shell.folder / click.saved), click.bytes) << c.name << ": " << click.saved;
        }
        EXPECT_EQ(read_file(outside / "victim"), victim_bytes) << c.name << ": a download was written through a link";
        EXPECT_FALSE(fs::exists(fs::symlink_status(outside / "missing")))
            << c.name << ": a dangling link's target was created";
        for (const auto& [name, target] : c.links)
            EXPECT_EQ(fs::read_symlink(shell.folder / name), outside / target) << c.name << ": the link was replaced";
        // Nothing else is left: the saved files and the planted links only.
        if (planter) {
            EXPECT_GT(planter->planted(), 0u) << c.name << ": the neighbour never saw a new entry";
            planter.reset();
        }
        // The last working folder goes as its file is moved: waited for.
        auto left = [&] {
            std::string text;
            for (const auto& [name, bytes] : entries_in(shell.folder))
                if (!saved.contains(name) && bytes != "<symlink>")
                    text += "'" + name + "' (" + (bytes.starts_with("<") ? bytes : "a file") + ") ";
            return text;
        };
        EXPECT_TRUE(wait_until([&] { return left().empty(); }, 5s)) << c.name << ": left in the folder: " << left();
    }
}

TEST(DownloadGuarantees, TheHomeFolderInAnySpellingFallsBackToDownloads) {
    HttpServer server;
    server.page("/report.csv", "a,b\n", "text/csv", {{"Content-Disposition", "attachment; filename=\"report.csv\""}});
    server.page("/", links({{"report", "/report.csv"}}));
    for (const std::string spelling : {"$HOME/.", "$HOME/dl/..", "$HOME//"}) {
        Shell shell;
        fs::create_directories(shell.home.path() / "dl");
        ASSERT_NO_FATAL_FAILURE(shell.start(server.url("/"), spelling));
        ASSERT_NO_FATAL_FAILURE(shell.click("report"));
        const fs::path expected = shell.home.path() / "Downloads" / "report.csv";
        EXPECT_TRUE(wait_until([&] { return read_file(expected) == "a,b\n"; }, 15s))
            << "XDG_DOWNLOAD_DIR=\"" << spelling << "\": expected " << expected << ", the home folder holds "
            << describe(entries_in(shell.home.path())) << "; stderr: " << shell.stderr_text();
        EXPECT_FALSE(fs::exists(fs::symlink_status(shell.home.path() / "report.csv")))
            << "XDG_DOWNLOAD_DIR=\"" << spelling << "\": the file landed in the home folder itself";
    }
}

// The window's height as the X server has it.
std::optional<int> window_height(const std::string& xid) {
    auto text = run_capture({"xdotool", "getwindowgeometry", "--shell", xid});
    if (!text) return std::nullopt;
    const size_t at = text->find("HEIGHT=");
    if (at == std::string::npos) return std::nullopt;
    return std::stoi(text->substr(at + 7));
}

TEST(DownloadGuarantees, APageGetsOneDownloadOfItsOwnThenThePersonIsAsked) {
    constexpr int kCount = 40;
    // Frames whose documents are attachments: each one a download, no click.
    const std::string flood = "<!doctype html><title>flood</title><script>"
                              "addEventListener('load', () => { for (let i = 0; i < " +
                              std::to_string(kCount) +
                              "; ++i) { const f = document.createElement('iframe'); f.src = '/f/' + i;"
                              " document.body.append(f); } });</script>";
    const struct {
        std::string answer;
        size_t files;  // in the end
    } cases[] = {{"Deny", 1}, {"Allow", kCount}};
    for (const auto& c : cases) {
        HttpServer server;
        for (int i = 0; i < kCount; ++i)
            server.page("/f/" + std::to_string(i), "file " + std::to_string(i), "text/plain",
                        {{"Content-Disposition", "attachment; filename=\"file" + std::to_string(i) + ".txt\""}});
        server.page("/", flood);
        Shell shell;
        ASSERT_NO_FATAL_FAILURE(shell.start(server.url("/")));
        const auto height = window_height(shell.xid);
        ASSERT_TRUE(height) << "xdotool gave no geometry";
        std::string seen;
        // The site as a person can check it: http, so the scheme and port are named.
        std::string site = server.url("/");
        site.pop_back();
        auto question = wait_widget(*shell.host, "vireo-download-question", site + " wants to download several files",
                                    seen, 15s);
        ASSERT_TRUE(question) << "expected the question, saw: " << seen << "; stderr: " << shell.stderr_text();
        EXPECT_TRUE(wait_until([&] { return saved_files(shell.folder) == 1; }, 10s));
        EXPECT_EQ(saved_files(shell.folder), 1u)
            << "before an answer only the page's first download may be saved, found "
            << describe(entries_in(shell.folder));
        EXPECT_EQ(window_height(shell.xid), height) << "the bars grew the window";
        if (c.answer == "Allow") {
            EXPECT_TRUE(screenshot((artefact_dir() / "download-question.png").string()));
        }
        // The button is clicked where it is once the window has laid it out.
        EXPECT_TRUE(wait_until(
            [&] {
                for (const ShellWidget& w : shell_widgets(*shell.host)) {
                    const ShellButton* b = w.name == "vireo-download-question" ? w.button(c.answer) : nullptr;
                    if (b != nullptr && b->x > 0 && b->y > 0) return (question = w), true;
                }
                return false;
            },
            5s))
            << "the question's " << c.answer << " button was never laid out: " << question->describe();
        ASSERT_TRUE(click_button(shell.xid, *question, c.answer)) << question->describe();
        EXPECT_TRUE(wait_until([&] { return saved_files(shell.folder) == c.files; }, 20s))
            << c.answer << ": expected " << c.files << " files, found " << saved_files(shell.folder) << "; the bars: "
            << (shell_widgets(*shell.host).empty() ? "none" : shell_widgets(*shell.host)[0].describe());
        // Nothing more arrives after a Deny.
        EXPECT_FALSE(wait_until([&] { return saved_files(shell.folder) > c.files; }, 1s))
            << c.answer << ": expected " << c.files << " files, found " << saved_files(shell.folder);
        EXPECT_EQ(window_height(shell.xid), height) << c.answer << ": the bars grew the window";
        // A refused download leaves no bar: the bars are the saved files'.
        size_t bars = 0;
        for (const ShellWidget& w : shell_widgets(*shell.host)) bars += w.name == "vireo-download";
        EXPECT_EQ(bars, c.files) << c.answer << ": expected a bar for each saved file";
        EXPECT_TRUE(shell.host->wait_for("document.title === 'flood'", 2s)) << "the page is gone";
    }
}

TEST(DownloadGuarantees, ClosingWithADownloadRunningAsksFirst) {
    LyingServer server;
    server.answer("/slow.bin",
                  {"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 1000000\r\n"
                   "Content-Disposition: attachment; filename=\"slow.bin\"",
                   std::string(1000, 'x'), /*hold=*/true});
    // A page with unsaved work: its own question comes after the download's.
    server.answer("/", {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close",
                        // <a download>: no navigation, so no beforeunload on the click.
                        "<!doctype html><title>draft</title><p><a id='slow' href='/slow.bin' download>slow</a></p>"
                        "<script>addEventListener('beforeunload', e => { e.preventDefault(); e.returnValue = ''; "
                        "});</script>"});
    Shell shell;
    ASSERT_NO_FATAL_FAILURE(shell.start(server.url("/")));
    ASSERT_NO_FATAL_FAILURE(shell.click("slow"));
    std::string seen;
    ASSERT_TRUE(wait_widget(*shell.host, "vireo-download", "Downloading", seen)) << seen;
    const pid_t pid = shell.host->process().pid();
    const struct {
        std::vector<std::string> keys;
        bool closes;
    } answers[] = {{{"Escape"}, false}, {{"alt+d"}, true}};
    for (const auto& a : answers) {
        ASSERT_TRUE(run_capture({"wmctrl", "-i", "-c", shell.xid}));
        auto question = wait_widget(*shell.host, "vireo-download-close-question", "A download is in progress", seen);
        ASSERT_TRUE(question) << "after closing: expected the question, saw: " << seen;
        EXPECT_FALSE(shell.host->process().wait(0ms).has_value()) << "the program ended before the person answered";
        if (!a.closes) {
            EXPECT_TRUE(screenshot((artefact_dir() / "download-close-question.png").string()));
        }
        ASSERT_TRUE(press(a.keys));
        if (!a.closes) {
            EXPECT_TRUE(wait_until([&] { return visible_windows(pid) == 1; }, 10s))
                << "Escape should keep just the window, saw " << visible_windows(pid) << " visible window(s)";
            EXPECT_TRUE(wait_widget(*shell.host, "vireo-download", "Downloading", seen))
                << "Keep waiting stopped the download: " << seen;
        }
    }
    // Cancel download: the download ends, then the page asks "Leave page?".
    EXPECT_TRUE(wait_widget(*shell.host, "vireo-download", "Cancelled", seen))
        << "Cancel download should cancel it, saw: " << seen;
    EXPECT_TRUE(wait_until(
        [&] {
            for (const ShellWidget& w : shell_widgets(*shell.host))
                if (w.name == "vireo-download-close-question") return false;
            return visible_windows(pid) == 2;
        },
        10s))
        << "expected the page's own question after Cancel download, saw " << visible_windows(pid)
        << " visible window(s)";
    ASSERT_TRUE(press({"Return"}));  // Leave
    auto status = shell.host->process().wait(15s);
    ASSERT_TRUE(status) << "the program did not exit after Cancel download and Leave; visible windows: "
                        << visible_windows(pid);
    EXPECT_EQ(*status, 0) << "stderr: " << shell.stderr_text();
    EXPECT_EQ(entries_in(shell.folder), (std::map<std::string, std::string>{}))
        << "a cancelled download left " << describe(entries_in(shell.folder));
}

}  // namespace
}  // namespace e2e
