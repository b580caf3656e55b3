/*
 * Follows two signs of a tray, the watcher's name on the session bus and the owner of the X tray
 * selection, and reports the combined stand. Bus changes come in through zet and X changes through
 * bij_x; each notes the old stand, updates its own flag and lets meld decide whether to call back.
 */
#include "schil/systeemvak.hpp"

#include <gio/gio.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <string>

namespace zindra::schil {

namespace {

constexpr const char* watcher_naam = "org.kde.StatusNotifierWatcher";

Display* x_scherm() {
    GdkDisplay* d = gdk_display_get_default();
    if (!d || !GDK_IS_X11_DISPLAY(d)) return nullptr;
    return GDK_DISPLAY_XDISPLAY(d);
}

void verschenen(GDBusConnection*, const gchar*, const gchar*, gpointer data) { static_cast<Systeemvak*>(data)->zet(true); }

void verdwenen(GDBusConnection*, const gchar*, gpointer data) { static_cast<Systeemvak*>(data)->zet(false); }

}  // namespace

namespace {

// Every X event passes here first; only the tray selection's changes count.
GdkFilterReturn bij_x_gebeurtenis(GdkXEvent* ruw, GdkEvent*, gpointer data) {
    static_cast<Systeemvak*>(data)->bij_x(ruw);
    return GDK_FILTER_CONTINUE;
}

}  // namespace

Systeemvak::Systeemvak(std::function<void(Vakstand)> bij_wijziging) : bij_wijziging_(std::move(bij_wijziging)) {
    if (Display* x = x_scherm()) {
        // One selection per screen: screen 0 gives "_NET_SYSTEM_TRAY_S0".
        std::string naam = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x));
        selectie_ = XInternAtom(x, naam.c_str(), False);
        int fouten = 0;
        // XFixes reports a new owner and an owner that went, without polling.
        if (XFixesQueryExtension(x, &xfixes_basis_, &fouten)) {
            XFixesSelectSelectionInput(x, DefaultRootWindow(x), selectie_,
                                       XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                           XFixesSelectionClientCloseNotifyMask);
            // A null window makes the filter see the events of all windows.
            gdk_window_add_filter(nullptr, bij_x_gebeurtenis, this);
            filter_ = true;
        } else {
            xfixes_basis_ = -1;
        }
        // Read after selecting the events, so that a change in between still arrives as one.
        xembed_ = XGetSelectionOwner(x, selectie_) != None;
    }
    // GLib calls one of the two handlers even when nobody owns the name, which gives meld its
    // first answer.
    kijker_ = g_bus_watch_name(G_BUS_TYPE_SESSION, watcher_naam, G_BUS_NAME_WATCHER_FLAGS_NONE,
                               verschenen, verdwenen, this, nullptr);
}

Systeemvak::~Systeemvak() {
    if (filter_) gdk_window_remove_filter(nullptr, bij_x_gebeurtenis, this);
    if (kijker_) g_bus_unwatch_name(kijker_);
}

void Systeemvak::zet(bool watcher) {
    Vakstand voor = stand();
    watcher_ = watcher;
    bus_antwoordde_ = true;
    meld(voor);
}

void Systeemvak::bij_x(void* gebeurtenis) {
    auto* e = static_cast<XEvent*>(gebeurtenis);
    // XFixes event numbers are assigned at run time, so the type is compared relative to the base.
    if (xfixes_basis_ < 0 || e->type != xfixes_basis_ + XFixesSelectionNotify) return;
    if (reinterpret_cast<XFixesSelectionNotifyEvent*>(e)->selection != selectie_) return;
    // Must be taken before xembed_ changes, or meld would see no difference.
    Vakstand voor = stand();
    Display* x = x_scherm();
    xembed_ = x && XGetSelectionOwner(x, selectie_) != None;
    meld(voor);
}

void Systeemvak::meld(Vakstand voor) {
    // The first answer waits for the bus; later ones go out as they change.
    if (!bus_antwoordde_) return;
    // The first report goes out even if nothing changed. Later, losing the watcher while an XEmbed
    // tray remains turns {true, true} into {true, false}, which is reported too.
    if (gemeld_ && voor == stand()) return;
    gemeld_ = true;
    if (bij_wijziging_) bij_wijziging_(stand());
}

}  // namespace zindra::schil
