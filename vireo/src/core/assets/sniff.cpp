/*
 * Guesses a content type from the leading bytes of a body. Binary signatures are tried first and
 * the textual checks for scripts, HTML and XML come last, with no answer when none of them fits.
 * Two tables computed at compile time from the signature list shorten the search: one marks the
 * first bytes that can begin a signature, the other holds the signatures that do not fix the first
 * byte. Both follow from the main list, so a new signature needs to be added only there.
 */
#include "core/assets/sniff.hpp"

#include <algorithm>
#include <array>

namespace vireo {
namespace {

// A byte pattern at a fixed offset; '?' in `mask` positions accepts any byte.
struct Signature {
    // Counted from the start of the body; the tar entry, for example, looks at byte 257.
    std::size_t offset;
    std::string_view pattern;
    // When given, it must be as long as the pattern, because matches indexes both with the same
    // position.
    std::string_view mask;  // empty: every byte must match
    std::string_view type;
};

using namespace std::string_view_literals;

// Binary formats, recognised by their magic numbers. Longer or more specific
// patterns come before shorter ones that they would also match.
constexpr std::array kSignatures = {
    Signature{0, "\x89PNG\r\n\x1a\n"sv, {}, "image/png"},
    Signature{0, "\xff\xd8\xff"sv, {}, "image/jpeg"},
    Signature{0, "GIF87a"sv, {}, "image/gif"},
    Signature{0, "GIF89a"sv, {}, "image/gif"},
    Signature{0, "RIFF\0\0\0\0WEBPVP"sv, "xxxx????xxxxxx"sv, "image/webp"},
    Signature{0, "RIFF\0\0\0\0WAVE"sv, "xxxx????xxxx"sv, "audio/wav"},
    Signature{0, "RIFF\0\0\0\0AVI "sv, "xxxx????xxxx"sv, "video/x-msvideo"},
    Signature{0, "\0\0\0\0ftypavif"sv, "????xxxxxxxx"sv, "image/avif"},
    Signature{0, "\0\0\0\0ftypheic"sv, "????xxxxxxxx"sv, "image/heic"},
    Signature{0, "\0\0\0\0ftypqt  "sv, "????xxxxxxxx"sv, "video/quicktime"},
    Signature{0, "\0\0\0\0ftypM4A "sv, "????xxxxxxxx"sv, "audio/mp4"},
    Signature{0, "\0\0\0\0ftyp"sv, "????xxxx"sv, "video/mp4"},
    Signature{0, "\x1a\x45\xdf\xa3"sv, {}, "video/webm"},
    Signature{0, "BM"sv, {}, "image/bmp"},
    Signature{0, "\0\0\1\0"sv, {}, "image/vnd.microsoft.icon"},
    Signature{0, "\0\0\2\0"sv, {}, "image/vnd.microsoft.icon"},
    Signature{0, "II*\0"sv, {}, "image/tiff"},
    Signature{0, "MM\0*"sv, {}, "image/tiff"},
    Signature{0, "8BPS"sv, {}, "image/vnd.adobe.photoshop"},
    Signature{0, "%PDF-"sv, {}, "application/pdf"},
    Signature{0, "%!PS-Adobe-"sv, {}, "application/postscript"},
    Signature{0, "{\\rtf"sv, {}, "application/rtf"},
    Signature{0, "PK\3\4"sv, {}, "application/zip"},
    Signature{0, "\x1f\x8b\x08"sv, {}, "application/gzip"},
    Signature{0, "BZh"sv, {}, "application/x-bzip2"},
    Signature{0,
              "\xfd"
              "7zXZ\0"sv,
              {},
              "application/x-xz"},
    Signature{0, "7z\xbc\xaf\x27\x1c"sv, {}, "application/x-7z-compressed"},
    Signature{0, "Rar!\x1a\x07"sv, {}, "application/vnd.rar"},
    Signature{257, "ustar"sv, {}, "application/x-tar"},
    Signature{0, "SQLite format 3\0"sv, {}, "application/vnd.sqlite3"},
    Signature{0, "\0asm"sv, {}, "application/wasm"},
    Signature{0, "wOFF"sv, {}, "font/woff"},
    Signature{0, "wOF2"sv, {}, "font/woff2"},
    Signature{0, "\0\1\0\0\0"sv, {}, "font/ttf"},
    Signature{0, "OTTO"sv, {}, "font/otf"},
    Signature{0, "ttcf"sv, {}, "font/collection"},
    Signature{0, "ID3"sv, {}, "audio/mpeg"},
    Signature{0, "\xff\xfb"sv, {}, "audio/mpeg"},
    Signature{0, "\xff\xf3"sv, {}, "audio/mpeg"},
    Signature{0, "\xff\xf2"sv, {}, "audio/mpeg"},
    Signature{0, "OggS\0"sv, {}, "audio/ogg"},
    Signature{0, "fLaC"sv, {}, "audio/flac"},
    Signature{0, "MThd\0\0\0\6"sv, {}, "audio/midi"},
    Signature{0, "MZ"sv, {}, "application/vnd.microsoft.portable-executable"},
    Signature{0,
              "\x7f"
              "ELF"sv,
              {},
              "application/x-elf"},
    Signature{0, "\xca\xfe\xba\xbe"sv, {}, "application/java-vm"},
};

// Openings of HTML documents; each must be followed by a tag-terminating
// byte (space or '>'). Letters match without regard to case.
constexpr std::array<std::string_view, 17> kHtmlOpenings = {
    "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
    "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--",
};

// Whether the signature fixes the first byte of the body.
constexpr bool anchored(const Signature& sig) { return sig.offset == 0 && (sig.mask.empty() || sig.mask[0] != '?'); }

// For each first byte, whether some anchored signature starts with it: a body
// whose first byte starts none (most text) is only tried against the others.
constexpr std::array<bool, 256> kLeadBytes = [] {
    // The cast to an unsigned byte in the loop matters: where char is signed, a lead such as 0x89
    // would otherwise be a negative index.
    std::array<bool, 256> lead{};
    for (const Signature& sig : kSignatures)
        if (anchored(sig)) lead[static_cast<std::uint8_t>(sig.pattern[0])] = true;
    return lead;
}();

// Counted in a separate pass because the array below needs its size as a constant. The current
// list yields 6: five "ftyp" patterns and tar.
constexpr std::size_t kUnanchoredCount = [] {
    std::size_t n = 0;
    for (const Signature& sig : kSignatures) n += anchored(sig) ? 0 : 1;
    return n;
}();

// Copies in list order, so the specific "ftyp" brands still come before the general video/mp4
// pattern.
constexpr std::array<Signature, kUnanchoredCount> kUnanchored = [] {
    std::array<Signature, kUnanchoredCount> out{};
    std::size_t n = 0;
    for (const Signature& sig : kSignatures)
        if (!anchored(sig)) out[n++] = sig;
    return out;
}();

bool matches(std::span<const std::uint8_t> bytes, const Signature& sig) {
    // Covers the furthest byte read below, so short bodies fail here. Tar needs 257 + 5 = 262
    // bytes.
    if (bytes.size() < sig.offset + sig.pattern.size()) return false;
    for (std::size_t i = 0; i < sig.pattern.size(); ++i) {
        if (!sig.mask.empty() && sig.mask[i] == '?') continue;
        // The pattern holds plain chars, so it is cast before comparing; bytes from 0x80 up would
        // not be equal where char is signed.
        if (bytes[sig.offset + i] != static_cast<std::uint8_t>(sig.pattern[i])) return false;
    }
    return true;
}

constexpr std::uint8_t ascii_upper(std::uint8_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

bool is_whitespace(std::uint8_t c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// `pattern` (upper case) at the start of `text`, compared without case.
bool starts_with_nocase(std::span<const std::uint8_t> text, std::string_view pattern) {
    if (text.size() < pattern.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (ascii_upper(text[i]) != static_cast<std::uint8_t>(pattern[i])) return false;
    }
    return true;
}

std::optional<std::string_view> sniff_text(std::span<const std::uint8_t> bytes) {
    // Checked before whitespace is skipped, so "#!" counts only as the very first two bytes.
    if (bytes.size() >= 2 && bytes[0] == '#' && bytes[1] == '!') return "text/x-shellscript";
    std::size_t start = 0;
    while (start < bytes.size() && is_whitespace(bytes[start])) ++start;
    const auto text = bytes.subspan(start);
    // The remaining patterns all begin with '<', so other text leaves here without trying them.
    if (text.empty() || text[0] != '<') return std::nullopt;
    for (std::string_view opening : kHtmlOpenings) {
        // The size must be strictly greater because the byte after the opening is read as well.
        // That byte keeps "<A" from matching "<article>", where 'r' follows, while "<a href"
        // passes; the openings can therefore stand in any order.
        if (text.size() > opening.size() && starts_with_nocase(text, opening) &&
            (text[opening.size()] == ' ' || text[opening.size()] == '>'))
            return "text/html";
    }
    static constexpr std::string_view kXml = "<?xml";
    // Unlike the HTML openings, this is compared with case and needs no particular byte after it.
    if (text.size() >= kXml.size() && std::equal(kXml.begin(), kXml.end(), text.begin())) return "text/xml";
    return std::nullopt;
}

}  // namespace

std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> bytes) {
    // An empty body has no first byte for the table lookup below.
    if (bytes.empty()) return std::nullopt;
    // Skipping the anchored signatures loses nothing, since none of them can match a first byte
    // that is not marked. A body starting with '<' is tried against just the unanchored ones
    // before the text checks.
    const std::span<const Signature> candidates = kLeadBytes[bytes[0]] ? std::span<const Signature>(kSignatures)
                                                                       : std::span<const Signature>(kUnanchored);
    // The first match wins, so list order decides. A media file whose first four bytes are 00 00
    // 01 00 also fits the icon pattern, but the "ftyp" entries stand earlier and claim it.
    for (const Signature& sig : candidates) {
        if (matches(bytes, sig)) return sig.type;
    }
    return sniff_text(bytes);
}

}  // namespace vireo
