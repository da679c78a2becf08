// The languages pages are told the person prefers (Accept-Language,
// navigator.languages): the locale's list with its fallbacks, not only its
// first language, which is all the engine takes by itself.
// https://webkitgtk.org/reference/webkit2gtk/stable/method.WebContext.set_preferred_languages.html
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/desktop/languages.hpp"
#include "backend.hpp"

namespace vireo::gtk {
namespace {

std::string_view env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The locale gettext takes messages from: LC_ALL, else LC_MESSAGES, else LANG.
std::string_view messages_locale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (!env(name).empty()) return env(name);
    return {};
}

}  // namespace

void set_preferred_languages(WebKitWebContext* context) {
    const std::vector<std::string> languages = preferred_languages(env("LANGUAGE"), messages_locale());
    std::vector<const char*> names;
    for (const std::string& language : languages) names.push_back(language.c_str());
    names.push_back(nullptr);
    webkit_web_context_set_preferred_languages(context, names.data());
}

}  // namespace vireo::gtk
