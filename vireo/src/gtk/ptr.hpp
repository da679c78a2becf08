// Owning handles for GLib and GObject references.
#pragma once

#include <glib-object.h>

#include <memory>

namespace vireo::gtk {

struct ObjectUnref {
    void operator()(gpointer p) const noexcept { g_object_unref(p); }
};
template <class T>
using ObjectPtr = std::unique_ptr<T, ObjectUnref>;

// Takes ownership of a reference the caller already holds.
template <class T>
ObjectPtr<T> adopt(T* p) noexcept {
    return ObjectPtr<T>(p);
}
// Adds a reference and owns it.
template <class T>
ObjectPtr<T> retain(T* p) noexcept {
    return ObjectPtr<T>(static_cast<T*>(g_object_ref(p)));
}

struct GFreeDeleter {
    void operator()(gpointer p) const noexcept { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct ErrorFree {
    void operator()(GError* e) const noexcept { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct VariantUnref {
    void operator()(GVariant* v) const noexcept { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

}  // namespace vireo::gtk
