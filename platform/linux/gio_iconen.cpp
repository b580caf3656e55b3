/*
 * Turns a file's path into the bytes of a square PNG: the file gives a GIcon, the icon theme gives
 * a picture of it, and that picture is scaled and centred on an empty square. The theme and its
 * name are shared by the whole process behind one lock. The name may be set before or after the
 * first drawing, since it is stored and applied whenever the theme exists.
 */
#include "platform/linux/gio_iconen.hpp"

#include <gio/gdesktopappinfo.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace zindra::platform::gio {

namespace {

// GTK's objects belong to one thread at a time: the theme is made once and
// used under this lock by whichever worker draws.
struct Thema {
    std::mutex slot;
    // Null until the first icon is drawn.
    GtkIconTheme* thema = nullptr;
    std::string naam;
};
Thema& thema() {
    static Thema t;
    return t;
}

// Owns one GObject reference and drops it at the end of the scope. Don't copy one, as both copies
// would release the same reference.
template <class T>
struct Vrij {
    T* p = nullptr;
    ~Vrij() {
        if (p) g_object_unref(p);
    }
};

// The icon a file stands for: a desktop entry's own, else its content type's.
GIcon* icoon_van(const std::string& pad) {
    if (pad.ends_with(".desktop")) {
        Vrij<GDesktopAppInfo> info{g_desktop_app_info_new_from_filename(pad.c_str())};
        if (!info.p) return nullptr;
        GIcon* i = g_app_info_get_icon(G_APP_INFO(info.p));
        // The entry only lends its icon, so a reference is added before `info` is released; the
        // fallback is new. Either way the caller owns one reference.
        return i ? G_ICON(g_object_ref(i)) : g_themed_icon_new("application-x-executable");
    }
    Vrij<GFile> bestand{g_file_new_for_path(pad.c_str())};
    Vrij<GFileInfo> gegevens{g_file_query_info(bestand.p, G_FILE_ATTRIBUTE_STANDARD_ICON, G_FILE_QUERY_INFO_NONE,
                                               nullptr, nullptr)};
    if (!gegevens.p) return nullptr;
    GIcon* i = g_file_info_get_icon(gegevens.p);
    return i ? G_ICON(g_object_ref(i)) : nullptr;
}

GdkPixbuf* teken(GtkIconTheme* t, GIcon* icoon, int maat) {
    Vrij<GtkIconInfo> info{gtk_icon_theme_lookup_by_gicon(t, icoon, maat, GTK_ICON_LOOKUP_FORCE_SIZE)};
    if (!info.p) return nullptr;
    return gtk_icon_info_load_icon(info.p, nullptr);
}

}  // namespace

void zet_icoonthema(std::string naam) {
    auto& t = thema();
    std::lock_guard slot(t.slot);
    t.naam = std::move(naam);
    if (t.thema) gtk_icon_theme_set_custom_theme(t.thema, t.naam.empty() ? nullptr : t.naam.c_str());
}

std::optional<std::string> icoon_png(const std::string& pad, int maat) {
    // Done before the lock is taken, so reading the file doesn't hold up other workers.
    Vrij<GIcon> icoon{icoon_van(pad)};
    if (!icoon.p) return std::nullopt;

    auto& t = thema();
    std::lock_guard slot(t.slot);
    if (!t.thema) {
        t.thema = gtk_icon_theme_new();
        if (!t.naam.empty()) gtk_icon_theme_set_custom_theme(t.thema, t.naam.c_str());
    }
    Vrij<GdkPixbuf> beeld{teken(t.thema, icoon.p, maat)};
    if (!beeld.p) return std::nullopt;

    // Onto a transparent square of exactly the asked size.
    Vrij<GdkPixbuf> vlak{gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, maat, maat)};
    if (!vlak.p) return std::nullopt;
    // A new pixbuf's memory is not cleared; zero makes every pixel fully transparent.
    gdk_pixbuf_fill(vlak.p, 0);
    int b = gdk_pixbuf_get_width(beeld.p), h = gdk_pixbuf_get_height(beeld.p);
    if (b <= 0 || h <= 0) return std::nullopt;
    // The smaller ratio makes both sides fit: 128x64 at `maat` 64 gives 0.5, so 64x32 placed at x
    // 0, y 16.
    double schaal = std::min(double(maat) / b, double(maat) / h);
    int nb = std::max(1, int(std::lround(b * schaal))), nh = std::max(1, int(std::lround(h * schaal)));
    int x = (maat - nb) / 2, y = (maat - nh) / 2;
    gdk_pixbuf_composite(beeld.p, vlak.p, x, y, nb, nh, x, y, schaal, schaal, GDK_INTERP_HYPER, 255);

    gchar* buf = nullptr;
    gsize lengte = 0;
    if (!gdk_pixbuf_save_to_buffer(vlak.p, &buf, &lengte, "png", nullptr, nullptr)) return std::nullopt;
    // PNG data holds zero bytes, so the length must be passed.
    std::string png(buf, lengte);
    g_free(buf);
    return png;
}

}  // namespace zindra::platform::gio
