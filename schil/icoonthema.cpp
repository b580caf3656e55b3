/*
 * Passes the name of GTK's icon theme on to the icon code, so GTK must have started first.
 */
#include "schil/icoonthema.hpp"

#include <gtk/gtk.h>

#include "platform/linux/gio_iconen.hpp"

namespace zindra::schil {

void neem_icoonthema_over() {
    gchar* naam = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-icon-theme-name", &naam, nullptr);
    if (naam) platform::gio::zet_icoonthema(naam);
    g_free(naam);
}

}  // namespace zindra::schil
