// What a screen reader hears of the shell's own widgets: ATK names,
// relations and announcements, which GTK's AT-SPI bridge publishes.
//   https://docs.gtk.org/atk/class.Object.html
//   https://docs.gtk.org/atk/signal.Object.announcement.html (ATK 2.46)
#include "accessible.hpp"

#include <string>

namespace vireo::gtk {

void name_widget(GtkWidget* widget, std::string_view name) {
    const std::string text(name);
    gtk_widget_set_tooltip_text(widget, text.c_str());
    if (AtkObject* accessible = gtk_widget_get_accessible(widget)) atk_object_set_name(accessible, text.c_str());
}

void label_widget(GtkWidget* widget, GtkWidget* label) {
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    AtkObject* by = gtk_widget_get_accessible(label);
    if (accessible == nullptr || by == nullptr) return;
    atk_object_add_relationship(accessible, ATK_RELATION_LABELLED_BY, by);
    atk_object_add_relationship(by, ATK_RELATION_LABEL_FOR, accessible);
    if (GTK_IS_LABEL(label)) atk_object_set_name(accessible, gtk_label_get_text(GTK_LABEL(label)));
}

void describe_widget(GtkWidget* widget, GtkWidget* label) {
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    AtkObject* by = gtk_widget_get_accessible(label);
    if (accessible == nullptr || by == nullptr) return;
    // Already related (false): only the text changes.
    if (atk_object_add_relationship(accessible, ATK_RELATION_DESCRIBED_BY, by))
        atk_object_add_relationship(by, ATK_RELATION_DESCRIPTION_FOR, accessible);
    if (GTK_IS_LABEL(label)) atk_object_set_description(accessible, gtk_label_get_text(GTK_LABEL(label)));
}

void announce(GtkWidget* source, std::string_view text) {
    AtkObject* accessible = gtk_widget_get_accessible(source);
    if (accessible == nullptr || text.empty()) return;
    // The signal is ATK's since 2.46; older ones have no announcement.
    if (g_signal_lookup("announcement", ATK_TYPE_OBJECT) == 0) return;
    const std::string message(text);
    g_signal_emit_by_name(accessible, "announcement", message.c_str());
}

GtkWidget* info_bar_close_button(GtkInfoBar* bar) {
    // The one button outside the action area, among GTK's internal children.
    struct Search {
        GtkWidget* actions;
        GtkWidget* found = nullptr;
        static void visit(GtkWidget* child, gpointer data) {
            auto* s = static_cast<Search*>(data);
            if (s->found != nullptr || child == s->actions) return;
            if (GTK_IS_BUTTON(child)) s->found = child;
            else if (GTK_IS_CONTAINER(child)) gtk_container_forall(GTK_CONTAINER(child), visit, s);
        }
    } search{gtk_info_bar_get_action_area(bar)};
    gtk_container_forall(GTK_CONTAINER(bar), Search::visit, &search);
    return search.found;
}

}  // namespace vireo::gtk
