// A download's files: the finished file moves to the first name no entry
// has (a dangling or live symlink, a file, a folder all take one), nothing
// planted in the folder is followed or replaced, a working file replaced by
// a link is refused, and nothing of the working folder is left behind.
#include "gtk/download_files.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace vireo::gtk {
namespace {

namespace fs = std::filesystem;

// A fresh folder holding "outside/" (a file to protect) and "folder/".
struct Place {
    fs::path root;
    Place() {
        // mkdtemp writes the chosen name over the X characters, so it needs a mutable buffer and
        // not a literal.
        std::string pattern = (fs::temp_directory_path() / "vireo-download-files-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        fs::create_directories(root / "outside");
        fs::create_directories(root / "folder");
        std::ofstream(root / "outside" / "victim") << "precious";
    }
    ~Place() {
        // The error_code overload reports failure without throwing, which matters in a destructor
        // that may run after a failed assertion.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

std::string read(const fs::path& path) {
    // A file that cannot be opened reads as an empty string, so a missing "victim" would still
    // fail the comparison with "precious".
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the folder holds: "file:<bytes>", "link:<target>" or "folder".
std::map<std::string, std::string> contents(const fs::path& dir) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // The link test has to come first: is_directory() and reading both follow links, so a link
        // to a folder would pass as "folder" and a dangling one as an empty file.
        if (entry.is_symlink()) found[name] = "link:" + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory()) found[name] = "folder";
        else found[name] = "file:" + read(entry.path());
    }
    return found;
}

enum class Kind { DanglingLink, LiveLink, File, Folder };

TEST(DownloadFiles, TheFinishedFileTakesTheFirstNameNoEntryHas) {
    const struct {
        std::string name;
        std::map<std::string, Kind> planted;
        // The name expected inside the folder, not a full path.
        std::string saved;
    } cases[] = {
        {"empty folder", {}, "report.csv"},
        {"dangling link", {{"report.csv", Kind::DanglingLink}}, "report (1).csv"},
        {"live link", {{"report.csv", Kind::LiveLink}}, "report (1).csv"},
        {"a file", {{"report.csv", Kind::File}}, "report (1).csv"},
        {"a folder", {{"report.csv", Kind::Folder}}, "report (1).csv"},
        {"links on the first two",
         {{"report.csv", Kind::DanglingLink}, {"report (1).csv", Kind::LiveLink}},
         "report (2).csv"},
        {"the engine's working names as links",
         {{"report.csv.wkdownload", Kind::LiveLink}, {"report.csv~", Kind::LiveLink}},
         "report.csv"},
    };
    for (const auto& c : cases) {
        Place place;
        const fs::path folder = place.root / "folder";
        for (const auto& [name, kind] : c.planted) {
            switch (kind) {
            // The target "missing" is never created here. Writing through this link would create
            // it, which the check at the end of the loop would notice.
            case Kind::DanglingLink: fs::create_symlink(place.root / "outside" / "missing", folder / name); break;
            case Kind::LiveLink: fs::create_symlink(place.root / "outside" / "victim", folder / name); break;
            case Kind::File: std::ofstream(folder / name) << "old"; break;
            case Kind::Folder: fs::create_directory(folder / name); break;
            }
        }
        // Taken after planting but before open(), so a working folder that outlives the download
        // shows up as an extra entry in the later comparison.
        const auto before = contents(folder);
        auto files = DownloadFiles::open(folder.string());
        ASSERT_TRUE(files) << c.name << ": " << files.error();
        EXPECT_EQ(files->folder(), fs::canonical(folder).string()) << c.name;
        {
            // The inner block closes the stream, so all bytes are in the file before keep() moves
            // it.
            std::ofstream out(files->working_path("report.csv"), std::ios::binary);
            out << "id,name\n1,Ada\n";
        }
        // A second file beside the finished one: keep() has to deliver only the file it was asked
        // for and clear this one away.
        std::ofstream(files->working_path("report.csv") + ".wkdownload") << "engine leftover";
        auto saved = files->keep("report.csv");
        ASSERT_TRUE(saved) << c.name << ": " << saved.error();
        EXPECT_EQ(*saved, (fs::canonical(folder) / c.saved).string()) << c.name;

        // The folder may differ from the snapshot by exactly one entry, the saved file. With links
        // on "report.csv" and "report (1).csv", both links stay as they were and "report (2).csv"
        // is added. The files object is still alive here, so a successful keep() has to remove the
        // working folder itself and not leave that to the destructor.
        auto expected = before;
        expected[c.saved] = "file:id,name\n1,Ada\n";
        EXPECT_EQ(contents(folder), expected) << c.name << ": the planted entries changed or something was left";
        struct stat st {};
        // lstat looks at the entry itself. With stat, a link to a regular file would pass the
        // check below.
        ASSERT_EQ(::lstat(saved->c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
        EXPECT_EQ(read(place.root / "outside" / "victim"), "precious") << c.name;
        // symlink_status does not follow links either, so anything created under this name, even a
        // dangling link, counts as existing.
        EXPECT_FALSE(fs::exists(fs::symlink_status(place.root / "outside" / "missing"))) << c.name;
    }
}

TEST(DownloadFiles, AWorkingFileThatIsNotAPlainFileIsRefusedAndNothingIsLeft) {
    const struct {
        std::string name;
        bool link;  // the working file is a link to the outside file; else missing
        std::string error;
    } cases[] = {
        {"replaced by a link", true, "the downloaded file was replaced by something else"},
        {"never written", false, "No such file or directory"},
    };
    for (const auto& c : cases) {
        Place place;
        const fs::path folder = place.root / "folder";
        {
            auto files = DownloadFiles::open(folder.string());
            ASSERT_TRUE(files) << files.error();
            // The link stands where the engine would have written its file. In the other case
            // nothing is made at that path, so keep() meets a missing file.
            if (c.link) fs::create_symlink(place.root / "outside" / "victim", files->working_path("report.csv"));
            auto saved = files->keep("report.csv");
            ASSERT_FALSE(saved) << c.name << ": kept as " << *saved;
            // Only a part of the message is compared, so it may carry more context around the
            // reason.
            EXPECT_NE(saved.error().find(c.error), std::string::npos) << c.name << ": " << saved.error();
        }  // the working folder goes with its owner
        EXPECT_EQ(contents(folder), (std::map<std::string, std::string>{})) << c.name;
        EXPECT_EQ(read(place.root / "outside" / "victim"), "precious") << c.name;
    }
}

TEST(DownloadFiles, TheWorkingFolderIsPrivateAndADiscardLeavesNothing) {
    Place place;
    const fs::path folder = place.root / "folder";
    auto files = DownloadFiles::open(folder.string());
    ASSERT_TRUE(files) << files.error();
    // The working folder's name is not known in advance; it is read from the path of a file in it.
    // It has to sit directly in the download folder.
    const fs::path working = fs::path(files->working_path("report.csv")).parent_path();
    EXPECT_EQ(working.parent_path(), fs::canonical(folder));
    struct stat st {};
    ASSERT_EQ(::lstat(working.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // 0077 selects the permission bits of group and others. Mode 0700 leaves 0, while 0755 would
    // leave 055 and fail.
    EXPECT_EQ(st.st_mode & 0077, 0u) << "the working folder is open to others: mode " << std::oct << st.st_mode;
    for (const char* name : {"report.csv", "report.csv.wkdownload", "report.csv~"})
        std::ofstream(working / name) << "partial";
    // The folder is inspected while files is still in scope, so discard() itself has to remove all
    // three partial files and their folder.
    files->discard();
    EXPECT_EQ(contents(folder), (std::map<std::string, std::string>{}));
    // A folder that cannot be made: a file holds its name.
    std::ofstream(place.root / "blocked") << "in the way";
    auto blocked = DownloadFiles::open((place.root / "blocked").string());
    ASSERT_FALSE(blocked);
    EXPECT_NE(blocked.error().find("cannot be made"), std::string::npos) << blocked.error();
    // The failed open() must leave the file that blocks the name as it was.
    EXPECT_EQ(read(place.root / "blocked"), "in the way");
}

}  // namespace
}  // namespace vireo::gtk
