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
// A request is a list of kinds because one question can cover several, such as camera and
// microphone together.
const Kinds kNotify{PermissionKind::Notifications};
const Kinds kCamera{PermissionKind::Camera};
const Kinds kCameraMic{PermissionKind::Camera, PermissionKind::Microphone};

// For a request of several kinds, one denied kind is enough for Deny, while Allow needs an allowed
// answer for each kind. With only the camera allowed, asking for camera and microphone gives no
// known answer, so the person has to be asked. An empty request is denied, not treated as allowed
// because nothing in it is missing.
TEST(SitePermissions, RemembersAnswersPerSiteAndKind) {
    // Sites are compared with their port, so a_port shares the host of a but none of its answers.
    const std::string a = "https://a.example", b = "https://b.example", a_port = "https://a.example:8443";
    const struct {
        std::string what;
        std::vector<std::pair<Kinds, PermissionAnswer>> earlier;  // answers given for site a
        std::string site;
        Kinds asked;
        // No value means that no remembered answer settles the request, which differs from a
        // remembered Deny.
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
        // The answers go to site a whichever site the case asks about, in the order listed, so the
        // cases for b and a_port show that nothing carries over and a later answer wins.
        for (const auto& [kinds, answer] : c.earlier) permissions.remember(a, kinds, answer);
        EXPECT_EQ(permissions.known(c.site, c.asked), c.known) << c.what;
    }
}

// Kinds that share a verb are joined under it, as in "use your camera and microphone"; screen
// capture has a verb of its own, so the microphone then needs "use" again.
TEST(PermissionQuestionText, NamesTheSiteAsAPersonCanCheckItAndWhatItWants) {
    // With no port set the question shows the host alone, and https is left out as the expected
    // scheme.
    const DocumentSite app{"https", "app.example", std::nullopt};
    const struct {
        DocumentSite site;
        Kinds kinds;
        std::string text;
    } cases[] = {
        {app, kNotify, "app.example wants to show notifications"},
        {app, {PermissionKind::Location}, "app.example wants to know your location"},
        {app, kCameraMic, "app.example wants to use your camera and microphone"},
        {app,
         {PermissionKind::ScreenCapture, PermissionKind::Microphone},
         "app.example wants to share your screen and use your microphone"},
        {app, {PermissionKind::Clipboard}, "app.example wants to read your clipboard"},
        // Another port of the same host is another site, and says so.
        {{"https", "probe.example", 9444},
         {PermissionKind::Location},
         "probe.example:9444 wants to know your location"},
        // A scheme other than https is named.
        {{"http", "localhost", 8080}, {PermissionKind::Location}, "http://localhost:8080 wants to know your location"},
        {{"http", "app.example", std::nullopt}, kNotify, "http://app.example wants to show notifications"},
        {{"vireo", "localhost", std::nullopt}, kNotify, "vireo://localhost wants to show notifications"},
        {{"https", "[::1]", 8443}, kNotify, "[::1]:8443 wants to show notifications"},
        {{"https", "<b>x</b>", std::nullopt}, kNotify, "<b>x</b> wants to show notifications"},  // shown as text
    };
    // The text comes back unescaped, so a caller must show it as plain text and not as markup.
    for (const auto& c : cases) EXPECT_EQ(permission_question(c.site, c.kinds), c.text) << c.site.key();
}

// What a new web process is told: the sites allowed, and denied, per kind.
TEST(SitePermissions, ListsTheSitesOfAnAnswer) {
    SitePermissions permissions;
    permissions.remember("https://a.example", kNotify, kAllow);
    permissions.remember("https://b.example", kNotify, kDeny);
    // A dismissal is not stored, so this site must turn up in neither the allowed nor the denied
    // list.
    permissions.remember("https://c.example", kNotify, kDismiss);
    // An answer to a pair is recorded under each of its kinds, which is why the site is listed for
    // Camera alone below.
    permissions.remember("https://d.example", kCameraMic, kAllow);
    // Whole lists are compared, so d.example, allowed for other kinds, would fail the check if it
    // leaked into this one.
    EXPECT_EQ(permissions.sites(PermissionKind::Notifications, kAllow), std::vector<std::string>{"https://a.example"});
    EXPECT_EQ(permissions.sites(PermissionKind::Notifications, kDeny), std::vector<std::string>{"https://b.example"});
    EXPECT_EQ(permissions.sites(PermissionKind::Camera, kAllow), std::vector<std::string>{"https://d.example"});
    EXPECT_TRUE(permissions.sites(PermissionKind::Location, kAllow).empty());
}

}  // namespace
}  // namespace vireo
