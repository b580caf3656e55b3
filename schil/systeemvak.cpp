#include "schil/systeemvak.hpp"

#include <gio/gio.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>

#include <string>

namespace zindra::schil {

namespace {

constexpr const char* watcher_naam = "org.kde.StatusNotifierWatcher";

// An XEmbed tray owns the selection "_NET_SYSTEM_TRAY_S{screen}".
bool xembed_vak() {
    GdkDisplay* d = gdk_display_get_default();
    if (!d || !GDK_IS_X11_DISPLAY(d)) return false;
    Display* x = GDK_DISPLAY_XDISPLAY(d);
    std::string naam = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x));
    Atom selectie = XInternAtom(x, naam.c_str(), False);
    return XGetSelectionOwner(x, selectie) != None;
}

void verschenen(GDBusConnection*, const gchar*, const gchar*, gpointer data) { static_cast<Systeemvak*>(data)->zet(true); }

void verdwenen(GDBusConnection*, const gchar*, gpointer data) { static_cast<Systeemvak*>(data)->zet(false); }

}  // namespace

Systeemvak::Systeemvak(std::function<void(bool)> bij_wijziging) : bij_wijziging_(std::move(bij_wijziging)) {
    xembed_ = xembed_vak();
    kijker_ = g_bus_watch_name(G_BUS_TYPE_SESSION, watcher_naam, G_BUS_NAME_WATCHER_FLAGS_NONE,
                               verschenen, verdwenen, this, nullptr);
}

Systeemvak::~Systeemvak() {
    if (kijker_) g_bus_unwatch_name(kijker_);
}

void Systeemvak::zet(bool watcher) {
    bool voor = aanwezig();
    watcher_ = watcher;
    if (gemeld_ && voor == aanwezig()) return;
    gemeld_ = true;
    if (bij_wijziging_) bij_wijziging_(aanwezig());
}

}  // namespace zindra::schil
