// The launcher's activation token: which variable wins, and which texts are
// refused rather than handed over.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/desktop/activation.hpp"

namespace vireo {
namespace {

// A Wayland token that is empty or unusable does not end the search; the startup id is tried next.
// When neither will do, the result is an empty string, the same as for a start without a token.
TEST(LaunchActivationToken, TakesTheWaylandTokenThenTheStartupId) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        std::string token;
    };
    // The limit is inclusive and counted in bytes: this length passes, one more is refused whole
    // instead of being cut.
    const std::string longest(kMaxActivationToken, 'a');
    const Case cases[] = {
        {"neither set", {}, ""},
        {"a Wayland token",
         {{"XDG_ACTIVATION_TOKEN", "e654ba60489a3c435eb09a739d8ccf0b"}},
         "e654ba60489a3c435eb09a739d8ccf0b"},
        {"an X11 startup id",
         {{"DESKTOP_STARTUP_ID", "openbox-12-host-morvela-0_TIME1234"}},
         "openbox-12-host-morvela-0_TIME1234"},
        {"both: the Wayland token", {{"XDG_ACTIVATION_TOKEN", "wl"}, {"DESKTOP_STARTUP_ID", "x11"}}, "wl"},
        {"an empty Wayland token: the startup id",
         {{"XDG_ACTIVATION_TOKEN", ""}, {"DESKTOP_STARTUP_ID", "x11"}},
         "x11"},
        {"an unusable Wayland token: the startup id",
         {{"XDG_ACTIVATION_TOKEN", "line\nbreak"}, {"DESKTOP_STARTUP_ID", "x11"}},
         "x11"},
        {"the longest token", {{"XDG_ACTIVATION_TOKEN", longest}}, longest},
        {"one byte longer: none", {{"XDG_ACTIVATION_TOKEN", longest + "a"}}, ""},
        {"ill-formed UTF-8: none", {{"DESKTOP_STARTUP_ID", "id\xc3"}}, ""},
        {"UTF-8 text", {{"DESKTOP_STARTUP_ID", "h\xc3\xb4te-1_TIME5"}}, "h\xc3\xb4te-1_TIME5"},
    };
    for (const Case& c : cases) {
        // Behaves like the C getenv: null for an unset variable, an empty string for one set to
        // nothing. The pointers refer to the case's own map, which outlives the call.
        auto getenv = [&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(launch_activation_token(getenv), c.token) << c.what;
    }
}

TEST(UsableActivationToken, RefusesWhatCannotTravelOrBeShown) {
    struct Case {
        std::string token;
        bool usable;
    };
    // The length 10 is given for the token with a NUL because the literal alone would stop there
    // and become "nul", a usable token. Control characters and ill-formed UTF-8 are refused, while
    // spaces and well-formed multibyte text pass.
    const Case cases[] = {
        {"abc", true},        {"", false},
        {"tab\there", false}, {std::string("nul\0inside", 10), false},
        {"del\x7f", false},   {"space inside", true},
        {"\xff\xfe", false},  {"\xe2\x82\xac", true},
    };
    for (const Case& c : cases) EXPECT_EQ(usable_activation_token(c.token), c.usable) << "token: " << c.token;
}

}  // namespace
}  // namespace vireo
