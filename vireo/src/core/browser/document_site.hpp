// The site a document's permission answers are kept under: the origin of its
// address (scheme, host and port), or none when the document's origin is
// opaque and so cannot be told apart from any other opaque one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vireo {

struct DocumentSite {
    std::string scheme;            // lower-cased
    std::string host;              // lower-cased; an IPv6 literal keeps its brackets
    std::optional<uint16_t> port;  // only when it is not the scheme's default

    // The key of remembered answers: "scheme://host[:port]".
    std::string key() const;
    // The site as a person can check it: the host, with the port when it is
    // not the default, and the scheme when it is not https
    // ("app.example", "probe.example:9444", "http://localhost:8080").
    std::string display() const;

    bool operator==(const DocumentSite&) const = default;
};

// The site of the document at `address`, as the engine records a document's
// address (an absolute URL). A `blob:` address has the origin of the address
// inside it. Addresses whose origin is opaque (`data:`, `about:`, `file:`,
// anything without a host) and addresses that cannot be read give none.
std::optional<DocumentSite> document_site(std::string_view address);

// The site a permission request is kept under: that of the document the
// view last committed (`committed_address`, empty before the first), or none
// while a navigation of the view is pending: the view's own address then
// already names the document being loaded, and the request cannot be told
// for sure to come from the old one. No site means the request is denied
// without a question.
std::optional<DocumentSite> requesting_site(std::string_view committed_address, bool navigation_pending);

}  // namespace vireo
