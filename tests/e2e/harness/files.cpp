// Files the tests read and the download folder they give the shell.
#include "files.hpp"

#include <fstream>
#include <iterator>

namespace e2e {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void set_download_dir(const std::filesystem::path& home, const std::string& download_dir) {
    std::filesystem::create_directories(home / "config");
    std::ofstream(home / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << download_dir << "\"\n";
}

}  // namespace e2e
