// Where downloads go and what they are called: the download folder, a page's
// suggested name reduced to a plain file name, and the " (n)" numbering that
// keeps an existing file from being overwritten.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vireo::downloads {

// The person's download folder from the user's folders (os::user_directories):
// "download" when the system names one that is absolute and not the home
// folder itself in any spelling ("$HOME/.", "$HOME/dl/..": xdg-user-dirs
// writes $HOME for a disabled folder), else <home>/Downloads. Both paths are
// compared lexically normalised; the backend passes them canonical, so a
// symlink to the home folder is caught too. Empty when neither is known.
std::string download_folder(const std::map<std::string, std::string, std::less<>>& user_dirs);

// A suggested name (from Content-Disposition, <a download> or the address)
// as a plain file name: only its last path part (either separator), control
// characters dropped, characters Windows forbids in names replaced by '_',
// leading dots and surrounding spaces and trailing dots trimmed, at most
// kMaxNameBytes bytes (the extension kept, never a split UTF-8 sequence);
// ill-formed UTF-8 is replaced. "download" when nothing is left.
std::string plain_file_name(std::string_view suggested);
inline constexpr size_t kMaxNameBytes = 200;  // leaves room for " (n)" and a temporary suffix

// "name (n).ext": the number goes before the last extension ("report (2).csv",
// "archive.tar (1).gz"); a name without one ends with it ("notes (1)").
// n == 0 gives the name unchanged.
std::string numbered_name(std::string_view name, unsigned n);

// The first of name, "name (1)", "name (2)", ... for which `taken` is false.
std::string free_name(std::string_view name, const std::function<bool(const std::string&)>& taken);

// Whether a transfer the engine reports finished is whole: when the response
// announced its length, the bytes saved must be exactly that many. A content
// coding (gzip, ...) makes the announced length that of the coded bytes, so
// it says nothing of the saved ones; "identity" is no coding.
bool transfer_complete(std::optional<uint64_t> announced, uint64_t saved, std::string_view content_encoding);

}  // namespace vireo::downloads
