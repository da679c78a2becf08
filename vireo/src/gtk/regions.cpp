// F6 and Shift+F6: the keyboard moves between the regions of a window (the
// shell's bars and questions, and the page), in their order on screen, and
// back to the page; the order is the core's (core/bars/regions.cpp).
#include "core/bars/regions.hpp"
#include "backend.hpp"

#include <vector>

namespace vireo::gtk {
namespace {

void focus_region(Window& w, GtkWidget* region) {
    if (region == GTK_WIDGET(w.view)) return gtk_widget_grab_focus(region);
    // Its first control that takes the focus (a bar remembers none).
    if (GTK_IS_CONTAINER(region)) gtk_container_set_focus_child(GTK_CONTAINER(region), nullptr);
    gtk_widget_child_focus(region, GTK_DIR_TAB_FORWARD);
}

void move(Window& w, bool forward) {
    std::vector<GtkWidget*> regions;
    std::optional<size_t> current;
    size_t page = 0;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(w.window));
    GList* children = gtk_container_get_children(GTK_CONTAINER(w.content));
    for (GList* it = children; it != nullptr; it = it->next) {
        auto* child = GTK_WIDGET(it->data);
        if (!gtk_widget_get_visible(child)) continue;  // a hidden find bar, an answered question
        if (child == GTK_WIDGET(w.view)) page = regions.size();
        if (focus != nullptr && (focus == child || gtk_widget_is_ancestor(focus, child))) current = regions.size();
        regions.push_back(child);
    }
    g_list_free(children);
    if (regions.empty()) return;
    focus_region(w, regions[next_region(regions.size(), current, page, forward)]);
}

}  // namespace

void focus_next_region(Window& window) { move(window, true); }
void focus_previous_region(Window& window) { move(window, false); }

}  // namespace vireo::gtk
