// Remembered permission answers per site and kind, and the question text.
#include "core/browser/site_permissions.hpp"

namespace vireo {
namespace {

// What a kind lets a site do, as a verb phrase and its object, so that
// devices share one verb: "use your camera and microphone".
struct Wish {
    std::string_view verb;
    std::string_view object;
};

Wish wish(PermissionKind kind) {
    switch (kind) {
    case PermissionKind::Notifications: return {"show", "notifications"};
    case PermissionKind::Location: return {"know your", "location"};
    case PermissionKind::Camera: return {"use your", "camera"};
    case PermissionKind::Microphone: return {"use your", "microphone"};
    case PermissionKind::ScreenCapture: return {"share your", "screen"};
    case PermissionKind::Clipboard: return {"read your", "clipboard"};
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return {"use", "a device"};
}

}  // namespace

std::optional<PermissionAnswer> SitePermissions::known(std::string_view site,
                                                       std::span<const PermissionKind> kinds) const {
    // Without this, the loop would not run, `all_allowed` would stay true and an empty request
    // would be allowed.
    if (kinds.empty()) return PermissionAnswer::Deny;
    bool all_allowed = true;
    for (PermissionKind kind : kinds) {
        auto it = answers_.find(std::pair(std::string(site), kind));
        // A missing answer does not end the loop, because a later Deny still decides: camera
        // unanswered and microphone denied gives Deny, not a question.
        if (it == answers_.end()) all_allowed = false;
        else if (it->second == PermissionAnswer::Deny) return PermissionAnswer::Deny;
    }
    if (all_allowed) return PermissionAnswer::Allow;
    return std::nullopt;
}

// A newer answer replaces the older one for the same site and kind. A dismissal leaves an earlier
// answer standing.
void SitePermissions::remember(std::string_view site, std::span<const PermissionKind> kinds, PermissionAnswer answer) {
    if (answer == PermissionAnswer::Dismiss) return;
    for (PermissionKind kind : kinds) answers_[std::pair(std::string(site), kind)] = answer;
}

// The map is ordered by site and then kind, so the names come out sorted and each appears once.
std::vector<std::string> SitePermissions::sites(PermissionKind kind, PermissionAnswer answer) const {
    std::vector<std::string> out;
    for (const auto& [key, given] : answers_)
        if (key.second == kind && given == answer) out.push_back(key.first);
    return out;
}

std::string permission_question(const DocumentSite& site, std::span<const PermissionKind> kinds) {
    std::string text = site.display() + " wants to ";
    if (kinds.empty()) return text + "use a device";
    std::string_view previous_verb;
    for (size_t i = 0; i < kinds.size(); ++i) {
        const Wish w = wish(kinds[i]);
        if (i > 0) text += i + 1 == kinds.size() ? " and " : ", ";
        // The verb is written only when it changes. Camera, microphone and location in that order
        // give "use your camera, microphone and know your location", so kinds sharing a verb read
        // best side by side.
        if (w.verb != previous_verb) text += std::string(w.verb) + " ";
        text += w.object;
        previous_verb = w.verb;
    }
    return text;
}

}  // namespace vireo
