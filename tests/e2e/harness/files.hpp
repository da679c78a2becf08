// Files the tests read and the download folder they give the shell.
#pragma once

#include <filesystem>
#include <string>

namespace e2e {

// The whole of the file at `path` as bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Makes `download_dir` the download folder of a shell whose configuration
// home is `<home>/config` (its user-dirs.dirs, as xdg-user-dirs writes it;
// "$HOME/..." is allowed).
void set_download_dir(const std::filesystem::path& home, const std::string& download_dir);

}  // namespace e2e
