// The packaged front-end is served byte for byte, so its line endings are
// part of what ships: CR LF on every line (the last one too), and none at all
// in the one-line JavaScript logo.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>

namespace {

enum class Endings { crlf_every_line, single_line };

// Describes the first line-ending fault in `text`, or returns "" when every
// line ends in CR LF, the last one included.
std::string crlf_fault(std::string_view text) {
    if (text.empty()) return "the file is empty";
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return "bare LF at byte " + std::to_string(i);
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            return "bare CR at byte " + std::to_string(i);
    }
    if (!text.ends_with("\r\n")) return "the last line has no CR LF";
    return "";
}

std::string read_source(const std::string& relative) {
    std::ifstream in(std::string(MORVELA_SOURCE_DIR "/src/") + relative, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open src/" << relative;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CrlfFault, FindsEachKindOfFault) {
    const struct {
        std::string_view text;
        bool faulty;
    } cases[] = {
        {"a\r\nb\r\n", false},
        {"a\r\n\r\nb\r\n", false},
        {"a\nb\r\n", true},  // one LF-only line
        {"a\r\nb", true},    // last line unterminated
        {"a\r\nb\r", true},  // last line ends in CR alone
        {"a\rb\r\n", true},  // old Mac line break
        {"", true},
    };
    for (const auto& c : cases) EXPECT_EQ(!crlf_fault(c.text).empty(), c.faulty) << '"' << c.text << '"';
}

struct FrontendFile {
    const char* path;  // below src/
    Endings endings;
};

void PrintTo(const FrontendFile& file, std::ostream* os) { *os << file.path; }

class FrontendFileEndings : public testing::TestWithParam<FrontendFile> {};

TEST_P(FrontendFileEndings, AsCommitted) {
    const FrontendFile& file = GetParam();
    const std::string text = read_source(file.path);
    ASSERT_FALSE(text.empty()) << file.path;
    switch (file.endings) {
    case Endings::crlf_every_line: EXPECT_EQ(crlf_fault(text), "") << file.path; break;
    case Endings::single_line:
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos)
            << file.path << " must be one line without a line ending";
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Page, FrontendFileEndings,
                         testing::Values(FrontendFile{"index.html", Endings::crlf_every_line},
                                         FrontendFile{"styles.css", Endings::crlf_every_line},
                                         FrontendFile{"main.js", Endings::crlf_every_line},
                                         FrontendFile{"assets/framework.svg", Endings::crlf_every_line},
                                         FrontendFile{"assets/javascript.svg", Endings::single_line}),
                         [](const testing::TestParamInfo<FrontendFile>& info) {
                             std::string name;
                             for (const char* p = info.param.path; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
