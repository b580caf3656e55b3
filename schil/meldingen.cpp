/*
 * Shows a notification through the desktop's notification service and, when showing it there
 * fails, in a small window of our own. The service is called on the caller's thread under a lock;
 * the window is built on the main thread while the caller waits for the outcome. A single
 * main-thread variable remembers the window shown now, which lets a newer one replace it and is
 * cleared when that window is destroyed.
 */
#include "schil/meldingen.hpp"

#include <gtk/gtk.h>
#include <libnotify/notify.h>

#include <utility>

#include "app/basis/hoofddraad.hpp"
#include "app/basis/log.hpp"

namespace zindra::schil {

namespace {

// A daemon that reads markup in the body would take '<' or '&' in a text as
// markup: escape them there. Others show the body as it is.
std::string als_lichaam(const std::string& tekst) {
    // Stays false when the service gives no capabilities, and the text then goes out unchanged.
    // With markup support, the ampersand in "a & b" is sent as an entity.
    bool opmaak = false;
    GList* kunnen = notify_get_server_caps();
    for (GList* k = kunnen; k; k = k->next)
        if (g_strcmp0(static_cast<const char*>(k->data), "body-markup") == 0) opmaak = true;
    g_list_free_full(kunnen, g_free);
    if (!opmaak) return tekst;
    char* veilig = g_markup_escape_text(tekst.c_str(), static_cast<gssize>(tekst.size()));
    std::string uit = veilig;
    g_free(veilig);
    return uit;
}

// How long our own notification stays, unless clicked away.
constexpr guint eigen_seconden = 8;

app::basis::Hoofddraadwaarde<GtkWidget*> eigen_venster;  // the one shown now

gboolean weg_bij_klik(GtkWidget* w, GdkEventButton*, gpointer) {
    gtk_widget_destroy(w);
    return TRUE;
}

// Our own notification: an undecorated window that takes no focus, in the top
// right corner of the main screen's work area; a newer one replaces it. The
// texts are shown as text, never as markup.
bool toon_eigen(const std::string& titel, const std::string& tekst) {
    GdkDisplay* d = gdk_display_get_default();
    if (!d) return false;
    // Destroying the old window runs its destroy handler, which empties the variable before the
    // new window is stored.
    if (eigen_venster.hier()) gtk_widget_destroy(eigen_venster.hier());
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(w, eigen_melding_naam);
    GtkWindow* venster = GTK_WINDOW(w);
    gtk_window_set_title(venster, titel.c_str());
    gtk_window_set_type_hint(venster, GDK_WINDOW_TYPE_HINT_NOTIFICATION);
    gtk_window_set_decorated(venster, FALSE);
    gtk_window_set_resizable(venster, FALSE);
    gtk_window_set_keep_above(venster, TRUE);
    gtk_window_set_accept_focus(venster, FALSE);
    gtk_window_set_focus_on_map(venster, FALSE);
    gtk_window_set_skip_taskbar_hint(venster, TRUE);
    gtk_window_set_skip_pager_hint(venster, TRUE);
    gtk_window_stick(venster);

    GtkWidget* kolom = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_container_set_border_width(GTK_CONTAINER(kolom), 14);
    GtkWidget* kop = gtk_label_new(titel.c_str());
    PangoAttrList* vet = pango_attr_list_new();
    pango_attr_list_insert(vet, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    gtk_label_set_attributes(GTK_LABEL(kop), vet);
    pango_attr_list_unref(vet);
    GtkWidget* lichaam = gtk_label_new(tekst.c_str());
    for (GtkWidget* l : {kop, lichaam}) {
        gtk_label_set_xalign(GTK_LABEL(l), 0);
        gtk_label_set_line_wrap(GTK_LABEL(l), TRUE);
        gtk_label_set_max_width_chars(GTK_LABEL(l), 40);
        gtk_box_pack_start(GTK_BOX(kolom), l, FALSE, FALSE, 0);
    }
    gtk_container_add(GTK_CONTAINER(w), kolom);
    // A plain window does not ask for button presses by itself; without this mask the click
    // handler might not be called.
    gtk_widget_add_events(w, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(w, "button-press-event", G_CALLBACK(weg_bij_klik), nullptr);
    g_signal_connect(w, "destroy", G_CALLBACK(+[](GtkWidget* weg, gpointer) {
                         // Clears the variable only when it still points to this window, so a late
                         // destroy cannot wipe out a newer one.
                         if (eigen_venster.hier() == weg) eigen_venster.hier() = nullptr;
                     }), nullptr);

    // The contents are made visible first, because hidden children do not count in the size asked
    // for below. The window itself stays hidden until it is in place, so it does not jump.
    gtk_widget_show_all(kolom);
    GtkRequisition maat{};
    gtk_widget_get_preferred_size(w, nullptr, &maat);
    GdkMonitor* m = gdk_display_get_primary_monitor(d);
    if (!m && gdk_display_get_n_monitors(d) > 0) m = gdk_display_get_monitor(d, 0);
    if (m) {
        GdkRectangle vlak;
        gdk_monitor_get_workarea(m, &vlak);
        // The measured width puts the right edge 16 pixels inside the work area. With an area at
        // (0, 27) that is 1920 wide and a window of 300, the position is x = 1604, y = 43.
        gtk_window_move(venster, vlak.x + vlak.width - maat.width - 16, vlak.y + 16);
    }
    gtk_widget_show(w);
    eigen_venster.hier() = w;
    // The timer holds a reference: a window clicked away first is not touched again.
    g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, eigen_seconden,
                               [](gpointer data) -> gboolean {
                                   auto* weg = static_cast<GtkWidget*>(data);
                                   // A destroyed window is no longer visible, so this test skips
                                   // one that was clicked away or replaced.
                                   if (gtk_widget_get_visible(weg)) gtk_widget_destroy(weg);
                                   return G_SOURCE_REMOVE;
                               },
                               g_object_ref(w), g_object_unref);
    return true;
}

}  // namespace

bool LibnotifyMeldingen::toon(const std::string& titel, const std::string& tekst, std::string& oorzaak) {
    // Calls from several threads take turns, which also guards the start of libnotify and the flag
    // eigen_gemeld_.
    std::lock_guard slot(slot_);
    if (!notify_is_initted() && !notify_init("Zindra")) {
        oorzaak = "libnotify kon niet beginnen";
        return false;
    }
    std::string lichaam = als_lichaam(tekst);
    NotifyNotification* n = notify_notification_new(titel.c_str(), lichaam.c_str(), nullptr);
    GError* fout = nullptr;
    bool getoond = notify_notification_show(n, &fout);
    // The cause stays filled in even when our own window then succeeds and the result is true. The
    // fixed text covers a failure without a message.
    if (!getoond) oorzaak = fout && fout->message ? fout->message : "de meldingendienst antwoordt niet";
    g_clear_error(&fout);
    g_object_unref(n);
    if (getoond) return true;
    // No answer from the main thread counts as not shown. The texts are captured by value, since
    // the work may run after the wait has ended.
    bool eigen = app::basis::vraag_hoofddraad<bool>([titel, tekst] { return toon_eigen(titel, tekst); }).value_or(false);
    if (!eigen) return false;
    // Logged once per object, at the first notification that our own window takes over.
    if (!std::exchange(eigen_gemeld_, true))
        app::basis::log_info("zindra_lib::meldingen", "geen meldingendienst ({}): Zindra toont meldingen in een eigen venster",
                      oorzaak);
    return true;
}

}  // namespace zindra::schil
