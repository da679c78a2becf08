// The program's identity on the desktop, set around opening the display:
// the application identifier is the Wayland app id, the instance and class
// names of X11's WM_CLASS and the windows' icon name, so a dock or task bar matches the
// window to the desktop entry named for the identifier (<identifier>.desktop).
//   https://wayland.app/protocols/xdg-shell#xdg_toplevel:request:set_app_id
//   https://docs.gtk.org/gdk3/func.set_program_class.html (WM_CLASS; the entry's StartupWMClass matches it)
#include "backend.hpp"

namespace vireo::gtk {

bool open_display(const Config& config) {
    // GDK names the Wayland app id and WM_CLASS's instance name after the
    // program name when it creates a toplevel, so it is set first.
    g_set_prgname(config.identifier.c_str());
    if (config.product_name) g_set_application_name(config.product_name->c_str());
    // GTK's own command-line parsing is not used: the program takes no options.
    if (!gtk_init_check(nullptr, nullptr)) return false;
    // WM_CLASS's class name; GDK's default is the program name capitalised.
    gdk_set_program_class(config.identifier.c_str());
    // The theme's icon for the identifier, where a window has no icon of its own.
    gtk_window_set_default_icon_name(config.identifier.c_str());
    return true;
}

}  // namespace vireo::gtk
