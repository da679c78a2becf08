/*
 * Decides which page addresses count as the app's own. Each test feeds origin_of a URL and checks
 * local(), and the first two also check that the URL is kept exactly as given. Local addresses
 * come in two forms, http or https with the host `<scheme>.localhost`, and `<scheme>://localhost`,
 * where the scheme must be one the app serves.
 */
#include "core/origin.hpp"

#include <gtest/gtest.h>

namespace vireo {
namespace {

TEST(OriginOf, AppLocalFormsAreLocal) {
    // Scheme and host match in any letter case, the final slash may be missing, and the http form
    // accepts a port.
    for (const char* url : {
             "http://vireo.localhost/",
             "http://vireo.localhost",
             "https://vireo.localhost/index.html",
             "http://vireo.localhost/assets/x.svg?v=1#top",
             "HTTP://VIREO.LOCALHOST/",
             "http://Vireo.LocalHost/index.html",
             "http://vireo.localhost:8080/",
             "vireo://localhost/",
             "vireo://localhost",
             "VIREO://LOCALHOST/index.html",
         }) {
        const Origin origin = origin_of(url);
        EXPECT_TRUE(origin.local()) << url;
        EXPECT_EQ(origin.url, url);
    }
}

TEST(OriginOf, LookalikesAreRemote) {
    for (const char* url : {
             "https://app.example.com/",
             "http://vireo.localhost.evil.com/",
             "http://evil.com/?vireo.localhost",
             "http://evil.com/vireo.localhost/",
             "http://evil.com#vireo.localhost",
             "http://user@vireo.localhost/",
             "http://vireo.localhost@evil.com/",
             "http://vireo.localhost\\@evil.com/",
             "http://vireo.localhost./",
             "http://xvireo.localhost/",
             "http://localhost/",
             "http://vireo.localhost:80x/",
             "vireo://localhostX/",
             "vireo://localhost.evil.com/",
             "vireo://evil.com/",
             "vireo://localhost:1234/",
             "vireo:localhost",
             "ftp://vireo.localhost/",
             "about:blank",
             "data:text/html,<p>vireo.localhost",
             "",
             "vireo.localhost",
             "//vireo.localhost/",
         }) {
        const Origin origin = origin_of(url);
        EXPECT_FALSE(origin.local()) << url;
        EXPECT_EQ(origin.url, url);
    }
}

TEST(OriginOf, OtherServedSchemesAreLocal) {
    // The list names the schemes that count as local for this call, and both address forms follow
    // from each entry.
    const std::string_view served[] = {"vireo", "media"};
    EXPECT_TRUE(origin_of("http://media.localhost/a", served).local());
    EXPECT_TRUE(origin_of("media://localhost/a", served).local());
    EXPECT_FALSE(origin_of("http://media.localhost/a").local());  // only the shell's scheme by default
    EXPECT_FALSE(origin_of("http://other.localhost/a", served).local());
}

}  // namespace
}  // namespace vireo
