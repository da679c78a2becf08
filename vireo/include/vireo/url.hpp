// Absolute URLs as the configuration and the origin rules need them: scheme,
// authority and the rest, split without any platform library.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vireo/result.hpp"

namespace vireo {

// An absolute URL, "scheme:" ["//" authority] path ["?" query] ["#" fragment].
// Parsing checks the characters (ASCII only, '%' followed by two hex digits)
// and normalises case and the empty path; it does not resolve "." segments.
struct Url {
    std::string scheme;    // lower-cased, without ':'
    std::string userinfo;  // as written, without '@'; empty when absent
    std::string host;      // lower-cased; an IPv6 literal keeps its brackets;
                           // empty when the URL has no authority
    std::optional<uint16_t> port;
    std::string path;      // as written; "/" for "https://a.b"
    std::string query;     // without '?'
    std::string fragment;  // without '#'
    bool has_authority = false;
    std::string text;  // the normalised whole URL

    // Parses an absolute URL ("scheme:..."); fails with a description otherwise.
    // http, https, ws, wss and ftp need an authority with a host.
    static Result<Url> parse(std::string_view text);

    // The scheme's default port (80, 443, ...), if it has one.
    std::optional<uint16_t> default_port() const;
    // scheme://host[:port], the port only when it is not the default; "null"
    // (an opaque origin) for a URL without authority or host.
    std::string origin() const;

    bool operator==(const Url&) const = default;
};

// True for a scheme name as URLs write it: a letter, then letters, digits,
// '+', '-' or '.'.
bool is_url_scheme(std::string_view name);

}  // namespace vireo
