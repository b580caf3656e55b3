// The shell's window operations, each run on the main thread.
#include "schil/gtkschil.hpp"

#include "schil/gtkschil_binnen.hpp"

#include "app/integratie/voorgrond.hpp"

#include <gdk/gdkx.h>
#include <X11/Xlib.h>

namespace zindra::schil {

namespace {

// Whether the X input focus lies in this toplevel. GTK's own notion of an
// active window follows focus moves that key grabs announce: while the global
// shortcut's key is held the window counts as inactive, although the user
// still has it in front. The input focus itself does not move with a grab.
// None when the display is no X display or the focus is no window of ours to judge.
std::optional<bool> heeft_x_focus(GtkWidget* venster) {
    // An empty answer means "cannot tell", on which heeft_focus() falls back to GTK's own view.
    // False is a firm answer.
    GdkWindow* g = gtk_widget_get_window(venster);
    GdkDisplay* d = gtk_widget_get_display(venster);
    if (!g || !GDK_IS_X11_DISPLAY(d) || !gtk_widget_get_visible(venster)) return std::nullopt;
    if (gdk_window_get_state(g) & GDK_WINDOW_STATE_ICONIFIED) return false;
    Display* x = GDK_DISPLAY_XDISPLAY(d);
    ::Window focus = None;
    int terugval = 0;
    XGetInputFocus(x, &focus, &terugval);
    // Neither value names a window, so there is nothing to compare with ours.
    if (focus == None || focus == PointerRoot) return std::nullopt;
    ::Window eigen = GDK_WINDOW_XID(g);
    // The focused window can belong to another program and vanish during the walk. Without the
    // trap the resulting X error would reach GDK's handler, which ends the process by default.
    gdk_x11_display_error_trap_push(d);
    // The focus may lie on a child of the toplevel: walk up to the root.
    for (int i = 0; i < 32 && focus != None; ++i) {
        if (focus == eigen) {
            gdk_x11_display_error_trap_pop_ignored(d);
            return true;
        }
        ::Window wortel = None, ouder = None, *kinderen = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(x, focus, &wortel, &ouder, &kinderen, &n)) break;
        // Xlib allocates the list of children on each query; only the parent is of use here.
        if (kinderen) XFree(kinderen);
        // The next step up is the root, so focus is a top window and was already compared with
        // ours: the focus lies elsewhere.
        if (ouder == wortel) break;
        focus = ouder;
    }
    gdk_x11_display_error_trap_pop_ignored(d);
    return false;
}

}  // namespace

// Waits for the result, unlike the operations below that go through met_venster() and may return
// before anything has happened. The error text is the answer once the loop has ended.
std::expected<void, std::string> GtkSchil::bouw_venster(const VensterInstellingen& v) {
    using R = std::expected<void, std::string>;
    return b_->wacht<R>([this, v] { return b_->bouw(v); }, std::unexpected(std::string("de schil is gestopt")));
}

bool GtkSchil::bestaat(std::string_view label) {
    return b_->wacht<bool>([this, l = std::string(label)] { return b_->zoek(l) != nullptr; }, false);
}

// False both for a hidden window and for a label without a window; bestaat() tells them apart.
bool GtkSchil::is_zichtbaar(std::string_view label) {
    return b_->wacht<bool>(
        [this, l = std::string(label)] {
            auto* v = b_->zoek(l);
            return v && gtk_widget_get_visible(v->venster);
        },
        false);
}

void GtkSchil::toon(std::string_view label) {
    b_->met_venster(label, [](Venster& v) {
        GtkWindow* w = GTK_WINDOW(v.venster);
        // GTK looks at this hint while it maps the window, so it has to be off before the show.
        // The earlier value goes back afterwards, so that one show without activation does not
        // change later ones.
        bool focus = gtk_window_get_focus_on_map(w);
        if (!app::integratie::activeren_toegestaan()) gtk_window_set_focus_on_map(w, FALSE);
        gtk_widget_show(v.venster);
        gtk_window_set_focus_on_map(w, focus);
    });
}

void GtkSchil::verberg(std::string_view label) {
    // Hiding keeps the window and its page in the map, so toon() can bring the same page back.
    b_->met_venster(label, [](Venster& v) { gtk_widget_hide(v.venster); });
}

void GtkSchil::focus(std::string_view label) {
    b_->met_venster(label, [](Venster& v) {
        // Presenting also shows a hidden window and raises it. Both conditions therefore guard the
        // whole step, not just the move of the focus.
        if (app::integratie::activeren_toegestaan() && gtk_window_get_accept_focus(GTK_WINDOW(v.venster)))
            gtk_window_present(GTK_WINDOW(v.venster));
    });
}

void GtkSchil::minimaliseer(std::string_view label) {
    b_->met_venster(label, [](Venster& v) { gtk_window_iconify(GTK_WINDOW(v.venster)); });
}

void GtkSchil::ontminimaliseer(std::string_view label) {
    b_->met_venster(label, [](Venster& v) { gtk_window_deiconify(GTK_WINDOW(v.venster)); });
}

void GtkSchil::maximaliseer(std::string_view label) {
    b_->met_venster(label, [](Venster& v) { gtk_window_maximize(GTK_WINDOW(v.venster)); });
}

void GtkSchil::herstel_maat(std::string_view label) {
    b_->met_venster(label, [](Venster& v) { gtk_window_unmaximize(GTK_WINDOW(v.venster)); });
}

// No value means there is no such window or the loop has ended; false means the window exists and
// is not maximized.
std::optional<bool> GtkSchil::is_gemaximaliseerd(std::string_view label) {
    return b_->wacht<std::optional<bool>>(
        [this, l = std::string(label)]() -> std::optional<bool> {
            auto* v = b_->zoek(l);
            if (!v) return std::nullopt;
            return gtk_window_is_maximized(GTK_WINDOW(v->venster)) != FALSE;
        },
        std::nullopt);
}

std::optional<bool> GtkSchil::heeft_focus(std::string_view label) {
    return b_->wacht<std::optional<bool>>(
        [this, l = std::string(label)]() -> std::optional<bool> {
            auto* v = b_->zoek(l);
            if (!v) return std::nullopt;
            // The X server's answer goes first, because GTK's active flag also drops during a key
            // grab. GTK is asked only when X cannot tell.
            if (auto x = heeft_x_focus(v->venster)) return *x;
            return gtk_window_is_active(GTK_WINDOW(v->venster)) != FALSE;
        },
        std::nullopt);
}

void GtkSchil::centreer(std::string_view label) {
    b_->met_venster(label, [](Venster& v) {
        GdkDisplay* d = gtk_widget_get_display(v.venster);
        GdkMonitor* m = gdk_display_get_primary_monitor(d);
        // Without a primary monitor the first one serves, as in primaire_monitor().
        if (!m && gdk_display_get_n_monitors(d) > 0) m = gdk_display_get_monitor(d, 0);
        if (!m) return;
        GdkRectangle g;
        gdk_monitor_get_workarea(m, &g);
        int b = 0, h = 0;
        gtk_window_get_size(GTK_WINDOW(v.venster), &b, &h);
        // The work area leaves out panels and need not start at 0. With an area at (0, 27) of 1920
        // by 1053 and a window of 800 by 600, the window goes to x = 560 and y = 27 + 226 = 253.
        gtk_window_move(GTK_WINDOW(v.venster), g.x + (g.width - b) / 2, g.y + (g.height - h) / 2);
    });
}

void GtkSchil::sluit(std::string_view label) {
    // A request to close, not a destroy: a delete-event handler can still keep the window.
    b_->met_venster(label, [](Venster& v) { gtk_window_close(GTK_WINDOW(v.venster)); });
}

void GtkSchil::zet_vooraan(std::string_view label) {
    b_->met_venster(label, [](Venster& v) {
        // Changes the stacking order only and does not ask for the focus. A window that is not
        // realized yet has no GDK window and is left alone.
        if (GdkWindow* g = gtk_widget_get_window(v.venster)) gdk_window_raise(g);
    });
}

void GtkSchil::zet_positie(std::string_view label, std::int32_t x, std::int32_t y) {
    b_->met_venster(label, [x, y](Venster& v) {
        // The position comes in physical pixels and GTK moves in logical ones: x = 300 at scale 2
        // becomes 150.
        int schaal = std::max(1, gtk_widget_get_scale_factor(v.venster));
        gtk_window_move(GTK_WINDOW(v.venster), x / schaal, y / schaal);
    });
}

std::optional<Monitor> GtkSchil::primaire_monitor() {
    return b_->wacht<std::optional<Monitor>>(
        []() -> std::optional<Monitor> {
            GdkDisplay* d = gdk_display_get_default();
            if (!d) return std::nullopt;
            // X11 without a monitor marked primary: the first one is the main screen.
            GdkMonitor* m = gdk_display_get_primary_monitor(d);
            if (!m && gdk_display_get_n_monitors(d) > 0) m = gdk_display_get_monitor(d, 0);
            if (!m) return std::nullopt;
            GdkRectangle g;
            gdk_monitor_get_geometry(m, &g);
            int s = gdk_monitor_get_scale_factor(m);
            // GDK gives logical pixels; the result is in physical ones, the unit zet_positie()
            // takes. A monitor of 1280 by 720 at scale 2 is reported as 2560 by 1440 with 2.0.
            return Monitor{g.x * s, g.y * s, g.width * s, g.height * s, static_cast<double>(s)};
        },
        std::nullopt);
}

std::optional<Monitor> GtkSchil::plek(std::string_view label) {
    return b_->wacht<std::optional<Monitor>>(
        [this, l = std::string(label)]() -> std::optional<Monitor> {
            auto* v = b_->zoek(l);
            GdkWindow* g = v ? gtk_widget_get_window(v->venster) : nullptr;
            if (!g || !gtk_widget_get_visible(v->venster)) return std::nullopt;
            int x = 0, y = 0;
            gdk_window_get_origin(g, &x, &y);
            // These numbers stay logical, hence the scale of 1.0; do not mix them with those of
            // primaire_monitor() on a scaled screen.
            return Monitor{x, y, gdk_window_get_width(g), gdk_window_get_height(g), 1.0};
        },
        std::nullopt);
}

void GtkSchil::laad_adres(std::string_view label, std::string_view uri) {
    b_->met_venster(label, [u = std::string(uri)](Venster& v) { webkit_web_view_load_uri(v.view, u.c_str()); });
}

}  // namespace zindra::schil
