// The site a document's permission answers are kept under, read from the
// document's address: tuple origins by scheme, host and port; opaque ones
// (which would all share one key) give none.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/browser/document_site.hpp"

namespace vireo {
namespace {

TEST(DocumentSite, IsTheOriginOfTheAddressAndNoneWhenOpaque) {
    const struct {
        std::string address;
        std::optional<std::string> key;  // nothing: opaque, no site
    } cases[] = {
        {"https://app.example/", "https://app.example"},
        {"https://App.Example:443/x?y#z", "https://app.example"},
        {"https://probe.example:9444/", "https://probe.example:9444"},
        {"http://localhost:8080/page", "http://localhost:8080"},
        {"http://localhost:80/", "http://localhost"},
        {"http://127.0.0.1:5000", "http://127.0.0.1:5000"},
        {"https://[::1]:8443/", "https://[::1]:8443"},
        {"https://user:pass@app.example/", "https://app.example"},
        {"vireo://localhost/index.html", "vireo://localhost"},
        // The path, query and fragment never change the site.
        {"https://app.example/a?q=\\x\\y", "https://app.example"},
        {"https://app.example/a b?c=<d>#\"e\"", "https://app.example"},
        {"https://app.example\\evil.example/", "https://app.example"},
        // A blob: document has the origin of the document that made it.
        {"blob:https://app.example/7b1c-44", "https://app.example"},
        {"blob:http://localhost:8080/7b1c-44", "http://localhost:8080"},
        {"BLOB:https://app.example/x", "https://app.example"},
        // Opaque origins: no site.
        {"blob:null/7b1c-44", std::nullopt},
        {"blob:blob:https://app.example/x", std::nullopt},
        {"blob:data:text/html,x", std::nullopt},
        {"data:text/html,<p>x", std::nullopt},
        {"about:blank", std::nullopt},
        {"about:srcdoc", std::nullopt},
        {"file:///home/a/x.html", std::nullopt},
        {"javascript://app.example/%0aalert(1)", std::nullopt},
        {"mailto:a@app.example", std::nullopt},
        // Addresses that cannot be read: no site.
        {"", std::nullopt},
        {"app.example/x", std::nullopt},
        {"https://", std::nullopt},
        {"https:///x", std::nullopt},
        {"https://app.example:99999/", std::nullopt},
        {"https://app.example:80a/", std::nullopt},
        {"https://app%2eexample/", std::nullopt},
        {"https://[::1/", std::nullopt},
        {"1https://app.example/", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto site = document_site(c.address);
        EXPECT_EQ(site ? std::optional(site->key()) : std::nullopt, c.key) << c.address;
    }
}

TEST(DocumentSite, NamesTheSiteAsAPersonCanCheckIt) {
    const struct {
        std::string address;
        std::string display;
    } cases[] = {
        {"https://app.example/", "app.example"},
        {"https://probe.example:9444/", "probe.example:9444"},
        {"http://localhost:8080/", "http://localhost:8080"},
        {"http://app.example/", "http://app.example"},
        {"vireo://localhost/", "vireo://localhost"},
        {"blob:https://app.example:9444/x", "app.example:9444"},
    };
    for (const auto& c : cases) {
        const auto site = document_site(c.address);
        ASSERT_TRUE(site) << c.address;
        EXPECT_EQ(site->display(), c.display) << c.address;
    }
}

// A request is kept under the committed document's site, and has none while
// a navigation is pending (the view's address then names the next document).
TEST(DocumentSite, OfARequestIsTheCommittedDocumentsAndNoneWhilePending) {
    const struct {
        std::string committed;
        bool pending;
        std::optional<std::string> key;
    } cases[] = {
        {"https://app.example/", false, "https://app.example"},
        {"https://app.example/", true, std::nullopt},
        {"http://localhost:8080/back", false, "http://localhost:8080"},
        {"http://localhost:8080/back", true, std::nullopt},
        {"blob:https://app.example/x", false, "https://app.example"},
        {"data:text/html,x", false, std::nullopt},
        {"", false, std::nullopt},  // nothing committed yet
        {"", true, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto site = requesting_site(c.committed, c.pending);
        EXPECT_EQ(site ? std::optional(site->key()) : std::nullopt, c.key)
            << c.committed << (c.pending ? " (pending)" : "");
    }
}

}  // namespace
}  // namespace vireo
