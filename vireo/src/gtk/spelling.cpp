// Spell checking in the page's text fields, in the person's languages: those
// of the locale that have a dictionary installed, else US English. The engine
// loads only installed dictionaries, so what it reports loaded is the answer.
#include <string_view>
#include <vector>

#include "core/desktop/spelling.hpp"
#include "backend.hpp"

namespace vireo::gtk {
namespace {

void set_languages(WebKitWebContext* context, const std::vector<std::string>& languages) {
    std::vector<const char*> names;
    for (const std::string& language : languages) names.push_back(language.c_str());
    names.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(context, names.data());
}

bool any_loaded(WebKitWebContext* context) {
    const gchar* const* loaded = webkit_web_context_get_spell_checking_languages(context);
    return loaded != nullptr && loaded[0] != nullptr;
}

}  // namespace

void enable_spell_checking(WebKitWebContext* context) {
    std::vector<std::string_view> locale_names;
    for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) locale_names.emplace_back(*name);
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
    set_languages(context, spelling_languages(locale_names));
    if (!any_loaded(context)) set_languages(context, {std::string(kFallbackSpellingLanguage)});
}

}  // namespace vireo::gtk
