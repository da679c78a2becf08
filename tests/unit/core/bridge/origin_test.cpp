#include "core/bridge/origin.hpp"

#include <gtest/gtest.h>

namespace vireo {
namespace {

// The origins the backends serve: Linux, Windows, Windows with useHttpsScheme.
constexpr std::string_view kLinux = "vireo://localhost";
constexpr std::string_view kWindows = "http://vireo.localhost";
constexpr std::string_view kWindowsHttps = "https://vireo.localhost";

struct Case {
    const char* url;
    std::string_view served;
    bool local;
};

TEST(OriginOf, OnlyTheFormTheBackendServesIsLocal) {
    for (const Case& c : std::initializer_list<Case>{
             // The served form, in any case, with any path, query or fragment.
             {"vireo://localhost/", kLinux, true},
             {"vireo://localhost", kLinux, true},
             {"VIREO://LOCALHOST/index.html", kLinux, true},
             {"http://vireo.localhost/", kWindows, true},
             {"http://vireo.localhost", kWindows, true},
             {"HTTP://VIREO.LOCALHOST/", kWindows, true},
             {"http://Vireo.LocalHost/assets/x.svg?v=1#top", kWindows, true},
             {"https://vireo.localhost/index.html", kWindowsHttps, true},
             // Any loopback server reached under the host: another port, the
             // other scheme, the other platform's form.
             {"http://vireo.localhost:8000/", kLinux, false},
             {"http://vireo.localhost/", kLinux, false},
             {"https://vireo.localhost/", kLinux, false},
             {"http://vireo.localhost:8000/", kWindows, false},
             {"http://vireo.localhost:80/", kWindows, false},
             {"https://vireo.localhost/", kWindows, false},
             {"http://vireo.localhost/", kWindowsHttps, false},
             {"vireo://localhost/", kWindows, false},
             {"vireo://localhost:1234/", kLinux, false},
             {"http://localhost/", kWindows, false},
             {"http://other.localhost/", kWindows, false},
         }) {
        const Origin origin = origin_of(c.url, c.served);
        EXPECT_EQ(origin.local(), c.local) << c.url << " served " << c.served;
        EXPECT_EQ(origin.url, c.url);
    }
}

TEST(OriginOf, LookalikesAreRemote) {
    for (std::string_view served : {kLinux, kWindows}) {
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
                 "http://vireo.localhost:80x/",
                 "http://vireo.localhost:/",
                 "vireo://localhost:/",
                 "vireo://localhost:",
                 "vireo://localhostX/",
                 "vireo://localhost.evil.com/",
                 "vireo://user@localhost/",
                 "vireo://evil.com/",
                 "vireo:localhost",
                 "ftp://vireo.localhost/",
                 "about:blank",
                 "data:text/html,<p>vireo.localhost",
                 "",
                 "vireo.localhost",
                 "//vireo.localhost/",
             }) {
            const Origin origin = origin_of(url, served);
            EXPECT_FALSE(origin.local()) << url << " served " << served;
            EXPECT_EQ(origin.url, url);
        }
    }
}

TEST(OriginOf, NothingIsLocalWithoutAServedOrigin) {
    EXPECT_FALSE(origin_of("vireo://localhost/", "").local());
    EXPECT_FALSE(origin_of("", "").local());
}

}  // namespace
}  // namespace vireo
