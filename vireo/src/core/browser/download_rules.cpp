// The download folder and file-name rules (see download_rules.hpp).
#include "core/browser/download_rules.hpp"

#include <span>
#include <vector>

#include "core/text/lossy_utf8.hpp"

namespace vireo::downloads {
namespace {

// Where the last extension starts, or npos: a '.' that is neither first nor last.
size_t extension_start(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::string_view::npos;
    return dot;
}

// The longest prefix of `text` of at most `bytes` bytes that ends on a
// UTF-8 character boundary.
std::string_view utf8_prefix(std::string_view text, size_t bytes) {
    if (text.size() <= bytes) return text;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

bool forbidden(unsigned char c) {
    // Control characters (C0 and DEL) vanish; these are replaced.
    return c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '.')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.remove_suffix(1);
    return std::string(text);
}

// `path` without "." and empty parts, each ".." taking the part before it,
// and no trailing separator; written the same on every platform (not
// std::filesystem's, which turns '/' into '\\' on Windows). A drive
// ("C:") or the root stays.
std::string normal_path(const std::string& path) {
    const bool windows = path.size() > 1 && path[1] == ':';
    const char separator = windows ? '\\' : '/';
    std::string_view rest(path);
    std::string root;
    if (windows) {
        root = std::string(rest.substr(0, 2)) + separator;
        rest.remove_prefix(2);
    } else if (!rest.empty() && rest.front() == '/') {
        root = "/";
    }
    std::vector<std::string_view> parts;
    while (!rest.empty()) {
        const size_t cut = rest.find_first_of("/\\");
        const std::string_view part = rest.substr(0, cut);
        rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
        if (part.empty() || part == ".") continue;
        if (part == ".." && !parts.empty() && parts.back() != "..") parts.pop_back();
        else if (part != ".." || root.empty()) parts.push_back(part);
    }
    std::string text = root;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += separator;
        text += parts[i];
    }
    return text;
}

}  // namespace

std::string download_folder(const std::map<std::string, std::string, std::less<>>& user_dirs) {
    // Both paths in one spelling: "$HOME/.", "$HOME/dl/.." and "$HOME//" all
    // name the home folder. The backend passes canonical paths (symlinks
    // resolved); this also catches what a lexical look can see.
    const auto home = user_dirs.find("home");
    const std::string home_dir = home == user_dirs.end() ? std::string() : normal_path(home->second);
    if (auto it = user_dirs.find("download"); it != user_dirs.end()) {
        const std::string dir = normal_path(it->second);
        const bool absolute = !dir.empty() && (dir.front() == '/' || (dir.size() > 2 && dir[1] == ':'));
        if (absolute && dir != home_dir) return dir;
    }
    if (home_dir.empty()) return {};
    const bool windows = home_dir.size() > 2 && home_dir[1] == ':';
    const char last = home_dir.back();
    return home_dir + (last == '/' || last == '\\' ? "" : windows ? "\\" : "/") + "Downloads";
}

std::string plain_file_name(std::string_view suggested) {
    const std::string text = utf8_lossy(
        std::span(reinterpret_cast<const uint8_t*>(suggested.data()), suggested.size()));
    std::string_view last(text);
    if (size_t cut = last.find_last_of("/\\"); cut != std::string_view::npos) last.remove_prefix(cut + 1);
    std::string name;
    for (char ch : last) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) continue;
        name += forbidden(c) ? '_' : ch;
    }
    name = trimmed(name);
    if (name.size() > kMaxNameBytes) {
        std::string_view whole(name);
        const size_t ext = extension_start(whole);
        std::string_view extension = ext == std::string_view::npos ? std::string_view() : whole.substr(ext);
        if (extension.size() > 20) extension = {};
        std::string_view stem = utf8_prefix(whole.substr(0, whole.size() - extension.size()),
                                            kMaxNameBytes - extension.size());
        name = trimmed(std::string(stem) + std::string(extension));
    }
    return name.empty() ? std::string("download") : name;
}

std::string numbered_name(std::string_view name, unsigned n) {
    if (n == 0) return std::string(name);
    const size_t ext = std::min(extension_start(name), name.size());
    return std::string(name.substr(0, ext)) + " (" + std::to_string(n) + ")" + std::string(name.substr(ext));
}

std::string free_name(std::string_view name, const std::function<bool(const std::string&)>& taken) {
    for (unsigned n = 0;; ++n) {
        std::string candidate = numbered_name(name, n);
        if (!taken(candidate)) return candidate;
    }
}

bool transfer_complete(std::optional<uint64_t> announced, uint64_t saved, std::string_view content_encoding) {
    while (!content_encoding.empty() && content_encoding.front() == ' ') content_encoding.remove_prefix(1);
    while (!content_encoding.empty() && content_encoding.back() == ' ') content_encoding.remove_suffix(1);
    const bool coded = !content_encoding.empty() && content_encoding != "identity";
    return !announced || coded || *announced == saved;
}

}  // namespace vireo::downloads
