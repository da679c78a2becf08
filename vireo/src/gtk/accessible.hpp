// Names, descriptions and announcements of the shell's own widgets, through
// GTK 3's accessibility interface (ATK, which GTK's bridge carries to AT-SPI)
// (accessible.cpp).
#pragma once

#include <gtk/gtk.h>

#include <string_view>

namespace vireo::gtk {

// The name a screen reader says for `widget` (and its tooltip, for the eye).
void name_widget(GtkWidget* widget, std::string_view name);
// `widget` is labelled by `label`: named by its text and related to it.
void label_widget(GtkWidget* widget, GtkWidget* label);
// `widget` is described by `label` (its text as the description).
void describe_widget(GtkWidget* widget, GtkWidget* label);
// Says `text` without moving the focus (AT-SPI object:announcement).
void announce(GtkWidget* source, std::string_view text);
// The close button GtkInfoBar makes for gtk_info_bar_set_show_close_button.
GtkWidget* info_bar_close_button(GtkInfoBar* bar);

}  // namespace vireo::gtk
