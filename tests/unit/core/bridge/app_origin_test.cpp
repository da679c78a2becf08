/*
 * Checks how a window's address becomes its origin and how app addresses convert between the
 * vireo: scheme and the http(s) form used on Windows. The origin table fixes what a page counts as
 * coming from, and the request table converts a URL to the scheme form and back again, so the two
 * directions must be exact inverses. The https flag matters only for app addresses in the web
 * form.
 */
#include "core/bridge/app_origin.hpp"

#include <gtest/gtest.h>

namespace {

TEST(AppOrigin, WindowOriginFollowsTheAddress) {
    struct Case {
        std::string address;
        bool windows_form;
        bool use_https;
        std::string origin;
    };
    const std::vector<Case> cases = {
        {"https://app.morvela.example/", true, false, "https://app.morvela.example"},
        {"https://app.morvela.example/", false, false, "https://app.morvela.example"},
        {"https://App.Example.com:443/x?y", true, false, "https://app.example.com"},
        {"https://a.example:8443/", false, false, "https://a.example:8443"},
        {"http://127.0.0.1:80/", false, false, "http://127.0.0.1"},
        {"http://127.0.0.1:8080/page", true, true, "http://127.0.0.1:8080"},
        {"vireo://localhost/index.html", true, false, "http://vireo.localhost"},
        {"vireo://localhost/index.html", true, true, "https://vireo.localhost"},
        {"vireo://localhost/", false, false, "vireo://localhost"},
        {"index.html", true, false, "http://vireo.localhost"},
        {"index.html", false, true, "vireo://localhost"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vireo::window_origin(c.address, c.windows_form, c.use_https), c.origin) << c.address;

    // The overload taking a WindowConfig reads the address and the https flag from the window
    // itself.
    vireo::WindowConfig window;
    window.url = vireo::WindowUrl::classify("https://app.morvela.example/");
    EXPECT_EQ(vireo::window_origin(window, true), "https://app.morvela.example");
    window.url = vireo::WindowUrl::classify("index.html");
    window.use_https_scheme = true;
    EXPECT_EQ(vireo::window_origin(window, true), "https://vireo.localhost");
    EXPECT_EQ(vireo::window_origin(window, false), "vireo://localhost");
}

TEST(AppOrigin, WindowsRequestsAreRewrittenToTheSchemeForm) {
    struct Case {
        std::string url;
        bool use_https;
        std::optional<std::string> scheme_form;
    };
    const std::vector<Case> cases = {
        {"http://vireo.localhost/index.html", false, "vireo://localhost/index.html"},
        {"http://vireo.localhost", false, "vireo://localhost"},
        {"https://vireo.localhost/a?b#c", true, "vireo://localhost/a?b#c"},
        {"http://vireo.otherhost/x", false, "vireo://otherhost/x"},
        {"https://vireo.localhost/", false, std::nullopt},
        {"http://vireo.localhost/", true, std::nullopt},
        {"http://vireolocalhost/", false, std::nullopt},
        {"http://app.example/vireo.localhost/", false, std::nullopt},
        {"vireo://localhost/", false, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vireo::is_app_local_request(c.url, c.use_https), c.scheme_form.has_value()) << c.url;
        EXPECT_EQ(vireo::to_scheme_form(c.url, c.use_https), c.scheme_form) << c.url;
        // Only converted rows have a way back; path, query and fragment must survive the round
        // trip.
        if (c.scheme_form) {
            EXPECT_EQ(vireo::to_web_form(*c.scheme_form, c.use_https), c.url);
        }
    }
    // An address outside the app scheme passes through unchanged.
    EXPECT_EQ(vireo::to_web_form("https://app.example/", false), "https://app.example/");
}

}  // namespace
