// Spell checking in the page's text fields, in the person's languages: those
// of the locale that have a dictionary installed, else US English. The engine
// loads only installed dictionaries, so what it reports loaded is the answer.
// Setting the languages loads their dictionaries at once, on the main thread
// (before the web process started, when done with the context), so a
// context's spell checking is set up after its first page has loaded.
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

constexpr const char* kSpellingSetUp = "vireo-spelling-set-up";

// WEBKIT_LOAD_FINISHED comes after a failed load too, so a page that never
// loads still gets spell checking in its error page's context.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), nullptr);
    WebKitWebContext* context = webkit_web_view_get_context(view);
    if (g_object_get_data(G_OBJECT(context), kSpellingSetUp) != nullptr) return;
    g_object_set_data(G_OBJECT(context), kSpellingSetUp, GINT_TO_POINTER(1));
    enable_spell_checking(context);
}

}  // namespace

void enable_spell_checking(WebKitWebContext* context) {
    std::vector<std::string_view> locale_names;
    for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) locale_names.emplace_back(*name);
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
    set_languages(context, spelling_languages(locale_names));
    if (!any_loaded(context)) set_languages(context, {std::string(kFallbackSpellingLanguage)});
}

void enable_spell_checking_after_load(WebKitWebView* view) {
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace vireo::gtk
