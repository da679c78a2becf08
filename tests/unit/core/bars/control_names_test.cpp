// The names of the shell's controls and its announcements, as tables.
#include "core/bars/control_names.hpp"

#include <gtest/gtest.h>

namespace vireo {
namespace {

// While a download is running its button cancels it, and afterwards it only closes the bar, which
// is what the boolean selects. An empty site name also drops the word "from".
TEST(ControlNames, CloseButtonsSayWhatTheyCloseOrCancel) {
    struct Case {
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {download_close_name("report.csv", true), "Cancel the download of report.csv"},
        {download_close_name("report (1).csv", false), "Close the bar of report (1).csv"},
        {download_close_name("<b>x</b>", true), "Cancel the download of <b>x</b>"},  // text, not markup
        {question_close_name("app.example"), "Dismiss the question from app.example"},
        {question_close_name(""), "Dismiss the question"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.name, c.expected);
}

// The detail means something different for each end: the folder for Saved, the reason for Failed.
// Cancelled passes it empty, and its sentence has no place for it.
TEST(ControlNames, DownloadEndsAreSaidInOneSentence) {
    struct Case {
        DownloadEnd end;
        std::string_view detail;
        std::string expected;
    };
    const Case cases[] = {
        {DownloadEnd::Saved, "/home/a/Downloads", "report.csv saved in /home/a/Downloads"},
        {DownloadEnd::Failed, "Not Found", "report.csv could not be downloaded: Not Found"},
        {DownloadEnd::Cancelled, "", "Download of report.csv cancelled"},
    };
    // The file name is the same for all rows, so the sentences differ by the end and its detail
    // alone.
    for (const Case& c : cases) EXPECT_EQ(download_announcement("report.csv", c.end, c.detail), c.expected);
}

}  // namespace
}  // namespace vireo
