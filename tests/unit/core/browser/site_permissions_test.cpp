// The permission policy: answers remembered per site and kind, dismissals
// forgotten, and the question's text.
#include <gtest/gtest.h>

#include <vector>

#include "core/browser/site_permissions.hpp"

namespace vireo {
namespace {

using Kinds = std::vector<PermissionKind>;
constexpr auto kAllow = PermissionAnswer::Allow;
constexpr auto kDeny = PermissionAnswer::Deny;
constexpr auto kDismiss = PermissionAnswer::Dismiss;
const Kinds kNotify{PermissionKind::Notifications};
const Kinds kCamera{PermissionKind::Camera};
const Kinds kCameraMic{PermissionKind::Camera, PermissionKind::Microphone};

TEST(SitePermissions, RemembersAnswersPerSiteAndKind) {
    const std::string a = "https://a.example", b = "https://b.example", a_port = "https://a.example:8443";
    const struct {
        std::string what;
        std::vector<std::pair<Kinds, PermissionAnswer>> earlier;  // answers given for site a
        std::string site;
        Kinds asked;
        std::optional<PermissionAnswer> known;
    } cases[] = {
        {"nothing answered yet", {}, a, kNotify, std::nullopt},
        {"allowed", {{kNotify, kAllow}}, a, kNotify, kAllow},
        {"denied", {{kNotify, kDeny}}, a, kNotify, kDeny},
        {"dismissed is asked again", {{kNotify, kDismiss}}, a, kNotify, std::nullopt},
        {"a later answer replaces", {{kNotify, kDeny}, {kNotify, kAllow}}, a, kNotify, kAllow},
        {"another site", {{kNotify, kAllow}}, b, kNotify, std::nullopt},
        {"another port is another site", {{kNotify, kAllow}}, a_port, kNotify, std::nullopt},
        {"another kind", {{kNotify, kAllow}}, a, kCamera, std::nullopt},
        {"both kinds allowed together", {{kCameraMic, kAllow}}, a, kCameraMic, kAllow},
        {"one of two kinds allowed", {{kCamera, kAllow}}, a, kCameraMic, std::nullopt},
        {"one of two kinds denied", {{kCamera, kDeny}}, a, kCameraMic, kDeny},
        {"a part of an allowed pair", {{kCameraMic, kAllow}}, a, kCamera, kAllow},
        {"no kind at all", {}, a, {}, kDeny},
    };
    for (const auto& c : cases) {
        SitePermissions permissions;
        for (const auto& [kinds, answer] : c.earlier) permissions.remember(a, kinds, answer);
        EXPECT_EQ(permissions.known(c.site, c.asked), c.known) << c.what;
    }
}

TEST(PermissionQuestionText, NamesTheHostAndWhatItWants) {
    const struct {
        std::string host;
        Kinds kinds;
        std::string text;
    } cases[] = {
        {"app.example", kNotify, "app.example wants to show notifications"},
        {"app.example", {PermissionKind::Location}, "app.example wants to know your location"},
        {"app.example", kCameraMic, "app.example wants to use your camera and microphone"},
        {"app.example",
         {PermissionKind::ScreenCapture, PermissionKind::Microphone},
         "app.example wants to share your screen and use your microphone"},
        {"app.example", {PermissionKind::Clipboard}, "app.example wants to read your clipboard"},
        {"<b>x</b>", kNotify, "<b>x</b> wants to show notifications"},  // shown as text by the backend
        {"", kNotify, "This page wants to show notifications"},
    };
    for (const auto& c : cases) EXPECT_EQ(permission_question(c.host, c.kinds), c.text);
}

// What a new web process is told: the sites allowed, and denied, per kind.
TEST(SitePermissions, ListsTheSitesOfAnAnswer) {
    SitePermissions permissions;
    permissions.remember("https://a.example", kNotify, kAllow);
    permissions.remember("https://b.example", kNotify, kDeny);
    permissions.remember("https://c.example", kNotify, kDismiss);
    permissions.remember("https://d.example", kCameraMic, kAllow);
    EXPECT_EQ(permissions.sites(PermissionKind::Notifications, kAllow), std::vector<std::string>{"https://a.example"});
    EXPECT_EQ(permissions.sites(PermissionKind::Notifications, kDeny), std::vector<std::string>{"https://b.example"});
    EXPECT_EQ(permissions.sites(PermissionKind::Camera, kAllow), std::vector<std::string>{"https://d.example"});
    EXPECT_TRUE(permissions.sites(PermissionKind::Location, kAllow).empty());
}

}  // namespace
}  // namespace vireo
