// Small owners for the GLib objects the Linux openers use, and the error
// text of a GError.
#pragma once

#include <memory>
#include <string>

#include <gio/gio.h>

namespace vireo::opener::glib {

struct ErrorFree {
    void operator()(GError* e) const noexcept { g_error_free(e); }
};
struct ObjectUnref {
    void operator()(gpointer o) const noexcept { g_object_unref(o); }
};
struct CharFree {
    void operator()(gchar* s) const noexcept { g_free(s); }
};
struct VariantUnref {
    void operator()(GVariant* v) const noexcept { g_variant_unref(v); }
};

using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
template <class T>
using ObjectPtr = std::unique_ptr<T, ObjectUnref>;
using CharPtr = std::unique_ptr<gchar, CharFree>;
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// "<description> (os error N)": for spawn errors the errno's own text; for
// other errors GLib's message with the closest errno.
std::string error_text(const GError* error);

}  // namespace vireo::opener::glib
