// The download rules: the folder, plain file names from what a page
// suggests, and numbering that never reuses a taken name.
#include <gtest/gtest.h>

#include <set>

#include "core/browser/download_rules.hpp"

namespace vireo::downloads {
namespace {

TEST(DownloadFolder, IsTheConfiguredFolderElseDownloadsInHome) {
    using Dirs = std::map<std::string, std::string, std::less<>>;
    const struct {
        Dirs dirs;
        std::string folder;
    } cases[] = {
        {{{"home", "/home/ada"}, {"download", "/home/ada/Fetched"}}, "/home/ada/Fetched"},
        {{{"home", "/home/ada"}, {"download", "/data/dl/"}}, "/data/dl"},
        {{{"home", "/home/ada"}}, "/home/ada/Downloads"},
        {{{"home", "/home/ada/"}, {"download", "/home/ada"}}, "/home/ada/Downloads"},  // disabled: $HOME
        {{{"home", "/home/ada"}, {"download", "/home/ada/."}}, "/home/ada/Downloads"},
        {{{"home", "/home/ada"}, {"download", "/home/ada/dl/.."}}, "/home/ada/Downloads"},
        {{{"home", "/home/ada"}, {"download", "/home//ada/"}}, "/home/ada/Downloads"},
        {{{"home", "/home/ada/."}, {"download", "/home/ada"}}, "/home/ada/Downloads"},
        {{{"home", "/home/ada"}, {"download", "/home/ada/./Fetched/"}}, "/home/ada/Fetched"},
        {{{"home", "/home/ada"}, {"download", "relative/dir"}}, "/home/ada/Downloads"},
        {{{"home", "/home/ada"}, {"download", ""}}, "/home/ada/Downloads"},
        {{{"home", "C:\\Users\\ada"}, {"download", "D:\\Downloads"}}, "D:\\Downloads"},
        {{{"home", "C:\\Users\\ada\\"}}, "C:\\Users\\ada\\Downloads"},
        {{{"home", "C:\\Users\\ada"}, {"download", "C:\\Users\\ada\\.\\"}}, "C:\\Users\\ada\\Downloads"},
        {{{"home", "C:\\Users\\ada"}, {"download", "C:\\Users\\ada\\dl\\.."}}, "C:\\Users\\ada\\Downloads"},
        {{{"home", "/home/ada"}, {"download", "/../home/ada"}}, "/home/ada/Downloads"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        std::string seen;
        for (const auto& [k, v] : c.dirs) seen += k + "=" + v + " ";
        EXPECT_EQ(download_folder(c.dirs), c.folder) << seen;
    }
}

TEST(PlainFileName, KeepsOnlyAPlainNameInsideTheFolder) {
    const struct {
        std::string suggested;
        std::string name;
    } cases[] = {
        {"report.csv", "report.csv"},
        {"../../etc/passwd", "passwd"},
        {"..\\..\\Windows\\win.ini", "win.ini"},
        {"/abs/path/file.txt", "file.txt"},
        {"dir/", "download"},
        {"..", "download"},
        {".", "download"},
        {"", "download"},
        {"   ", "download"},
        {".bashrc", "bashrc"},
        {"...hidden..", "hidden"},
        {" spaced name.txt ", "spaced name.txt"},
        {"tab\there\nnew\x7fline\x01.txt", "tabherenewline.txt"},
        {"a<b>c:d\"e|f?g*h.txt", "a_b_c_d_e_f_g_h.txt"},
        {"r\xC3\xA9sum\xC3\xA9.pdf", "r\xC3\xA9sum\xC3\xA9.pdf"},
        {"bad\xFF.txt", "bad\xEF\xBF\xBD.txt"},
        {std::string("nul\0in.txt", 10), "nulin.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(plain_file_name(c.suggested), c.name) << "suggested: " << c.suggested;
}

TEST(PlainFileName, LongNamesAreCutOnACharacterBoundaryKeepingTheExtension) {
    std::string long_name;
    for (int i = 0; i < 150; ++i) long_name += "\xC3\xA9";  // 300 bytes of two-byte characters
    const std::string cut = plain_file_name(long_name + ".pdf");
    EXPECT_LE(cut.size(), kMaxNameBytes);
    EXPECT_TRUE(cut.ends_with("\xC3\xA9.pdf")) << cut;
    EXPECT_EQ(plain_file_name(std::string(500, 'x')), std::string(kMaxNameBytes, 'x'));
}

TEST(NumberedName, PutsTheNumberBeforeTheLastExtension) {
    const struct {
        std::string name;
        unsigned n;
        std::string numbered;
    } cases[] = {
        {"report.csv", 0, "report.csv"},
        {"report.csv", 1, "report (1).csv"},
        {"report.csv", 12, "report (12).csv"},
        {"archive.tar.gz", 1, "archive.tar (1).gz"},
        {"notes", 2, "notes (2)"},
        {"trailing.", 1, "trailing. (1)"},
        {"download", 1, "download (1)"},
    };
    for (const auto& c : cases) EXPECT_EQ(numbered_name(c.name, c.n), c.numbered) << c.name << " #" << c.n;
}

TEST(FreeName, TakesTheFirstNameNotInUse) {
    std::set<std::string> existing;
    auto taken = [&](const std::string& name) { return existing.contains(name); };
    EXPECT_EQ(free_name("report.csv", taken), "report.csv");
    existing = {"report.csv"};
    EXPECT_EQ(free_name("report.csv", taken), "report (1).csv");
    existing = {"report.csv", "report (1).csv", "report (3).csv"};
    EXPECT_EQ(free_name("report.csv", taken), "report (2).csv");
}

TEST(TransferComplete, OnlyWhenTheBytesSavedAreTheLengthAnnounced) {
    const struct {
        std::optional<uint64_t> announced;
        uint64_t saved;
        std::string encoding;
        bool complete;
    } cases[] = {
        {1048576, 1048576, "", true},
        {1048576, 500000, "", false},  // the connection closed early
        {1048576, 0, "", false},
        {10, 11, "", false},
        {1048576, 500000, "identity", false},
        {1048576, 500000, " identity ", false},
        {{}, 500000, "", true},      // no length announced: the engine's word is all there is
        {1000, 5000, "gzip", true},  // the length of the coded bytes
        {1000, 5000, "br", true},
        {0, 0, "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(transfer_complete(c.announced, c.saved, c.encoding), c.complete)
            << (c.announced ? std::to_string(*c.announced) : std::string("no length")) << " announced, " << c.saved
            << " saved, coding '" << c.encoding << "'";
}

}  // namespace
}  // namespace vireo::downloads
