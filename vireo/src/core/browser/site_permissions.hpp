// What a site may use (notifications, location, camera, ...): the person is
// asked once per site and kind, and an Allow or Deny they chose holds for
// the rest of the run; dismissing the question denies only that request.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/browser/document_site.hpp"

namespace vireo {

enum class PermissionKind { Notifications, Location, Camera, Microphone, ScreenCapture, Clipboard };

// What the person chose: Dismiss is Escape, the close button or the window
// going away, and counts as Deny without being remembered.
enum class PermissionAnswer { Allow, Deny, Dismiss };

class SitePermissions {
public:
    // The answer already known for `site` (an origin, "scheme://host[:port]")
    // and all of `kinds`: Allow when each kind is allowed, Deny when any is
    // denied, nothing when the person must be asked.
    std::optional<PermissionAnswer> known(std::string_view site, std::span<const PermissionKind> kinds) const;
    // Records the person's answer for each kind; a dismissal is not kept.
    void remember(std::string_view site, std::span<const PermissionKind> kinds, PermissionAnswer answer);
    // The sites whose remembered answer for `kind` is `answer`.
    std::vector<std::string> sites(PermissionKind kind, PermissionAnswer answer) const;

private:
    std::map<std::pair<std::string, PermissionKind>, PermissionAnswer, std::less<>> answers_;
};

// How long a new question's buttons ignore clicks and keys, so input that
// began before it was shown (a double-click, a held key) cannot answer it.
// Browsers wait half a second to a second.
inline constexpr std::chrono::milliseconds kQuestionInputDelay{750};

// The question shown to the person, naming the site as they can check it
// (`DocumentSite::display`) and what it wants: "example.com wants to use your
// camera and microphone", "http://localhost:8080 wants to know your
// location". The text is the page's and is shown as plain text.
std::string permission_question(const DocumentSite& site, std::span<const PermissionKind> kinds);

}  // namespace vireo
