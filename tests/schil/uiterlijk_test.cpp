// How the windows look on a plain X desktop: no compositor (the test's display
// has none), the flame as every window's icon, the desktop entry's class, an
// about dialog in Dutch, and no warnings from GTK or WebKit while they are made.
#include "app/basis/hoofddraad.hpp"
#include "app/basis/looptijd.hpp"
#include "app/integratie/vensters.hpp"
#include "app/config/context.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "app/proces/opstart.hpp"
#include "app/slot/schild.hpp"
#include "app/toestand/klok.hpp"
#include "schil/gtkschil.hpp"
#include "tests/app/hulp/omgeving.hpp"
#include "tests/steun/bestuurder.hpp"

#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace zindra;
using namespace std::chrono_literals;

namespace {

// Warnings and criticals of any library in this process, kept for the test
// that asks; every message still goes where it went.
std::mutex meldslot;
std::vector<std::string> waarschuwingen;

GLogWriterOutput schrijver(GLogLevelFlags niveau, const GLogField* velden, gsize n, gpointer data) {
    if (niveau & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL)) {
        std::string tekst;
        for (gsize i = 0; i < n; ++i)
            if (std::string_view(velden[i].key) == "MESSAGE")
                tekst = velden[i].length < 0 ? static_cast<const char*>(velden[i].value)
                                             : std::string(static_cast<const char*>(velden[i].value),
                                                           static_cast<std::size_t>(velden[i].length));
        std::lock_guard slot(meldslot);
        waarschuwingen.push_back(tekst);
    }
    return g_log_writer_default(niveau, velden, n, data);
}

void vang_waarschuwingen() {
    static const bool gezet = [] {
        g_log_set_writer_func(schrijver, nullptr, nullptr);
        return true;
    }();
    (void)gezet;
    std::lock_guard slot(meldslot);
    waarschuwingen.clear();
}

std::vector<std::string> gevangen() {
    std::lock_guard slot(meldslot);
    return waarschuwingen;
}

template <class T>
T op_hoofd(std::function<T()> fn) {
    auto r = app::basis::vraag_hoofddraad<T>(std::move(fn), 10s);
    EXPECT_TRUE(r.has_value()) << "de hoofdlus antwoordde niet";
    return r ? std::move(*r) : T{};
}

GtkWidget* toplevel(bool (*past)(GtkWidget*)) {
    GtkWidget* uit = nullptr;
    GList* alle = gtk_window_list_toplevels();
    for (GList* l = alle; l && !uit; l = l->next)
        if (past(GTK_WIDGET(l->data))) uit = GTK_WIDGET(l->data);
    g_list_free(alle);
    return uit;
}

// What the X server shows at a place of the screen, written to a PNG for the
// reader of the test run: the colour of one pixel, and how many pixels of the
// flame's warm colours and of light text it holds.
struct Scherm {
    bool gelukt = false;
    int r = -1, g = -1, b = -1;
    int warm = 0, licht = 0;
};
Scherm schermbeeld(int x, int y, int breedte, int hoogte, int px, int py, const std::string& png) {
    Scherm s;
    GdkPixbuf* p = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, breedte, hoogte);
    if (!p) return s;
    const guchar* pix = gdk_pixbuf_get_pixels(p);
    int rij = gdk_pixbuf_get_rowstride(p), n = gdk_pixbuf_get_n_channels(p);
    const guchar* punt = pix + py * rij + px * n;
    s = {true, punt[0], punt[1], punt[2]};
    for (int j = 0; j < gdk_pixbuf_get_height(p); ++j)
        for (int i = 0; i < gdk_pixbuf_get_width(p); ++i) {
            const guchar* q = pix + j * rij + i * n;
            if (q[0] > 180 && q[0] - q[2] > 100) ++s.warm;
            if (q[0] > 200 && q[1] > 200 && q[2] > 200) ++s.licht;
        }
    std::filesystem::create_directories(std::filesystem::path(png).parent_path());
    gdk_pixbuf_save(p, png.c_str(), "png", nullptr, nullptr);
    g_object_unref(p);
    return s;
}

schil::SchilOpties ui_opties(std::string naam) {
    auto context = app::config::bouw_context();
    schil::SchilOpties opties;
    opties.app_id = "nl.zindra." + naam + std::to_string(::getpid());
    opties.enkel_exemplaar = false;
    opties.csp = context.beleid;
    opties.versie = "4.5.6";
    opties.bestanden = [](std::string_view pad) -> std::optional<schil::UiBestand> {
        auto b = app::config::zoek_bestand(pad);
        if (!b) return std::nullopt;
        return schil::UiBestand{std::string(b->mime), std::move(b->inhoud)};
    };
    return opties;
}

bool wacht_op(schil::GtkSchil& s, std::string_view label, const std::string& script, const std::string& verwacht) {
    for (int i = 0; i < 300; ++i) {
        auto r = s.voer_js_uit(label, script);
        if (r && *r == verwacht) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Runs the real shell on a fresh dispatcher; `bestuur` drives it from a thread
// of its own, then the shell stops.
void met_schil(const std::string& naam, const std::function<void(schil::GtkSchil&, app::toestand::Gedeeld&)>& bestuur) {
    app::basis::Looptijd looptijd;
    zindra::proef::ProefOmgeving proef(looptijd);
    schil::Afhandelaars afh;
    afh.opdracht = app::proces::opdracht_afhandelaar(proef.omgeving);
    schil::GtkSchil schil(ui_opties(naam), afh);
    zindra::proef::Bestuurder bestuurder;
    char arg0[] = "zindra-proef";
    char* argv[] = {arg0, nullptr};
    int code = schil.draai(1, argv, [&](schil::GtkSchil& s) -> std::expected<void, std::string> {
        bestuurder.start(s, [&s, &bestuur, &proef] { bestuur(s, proef.gedeeld); });
        return {};
    });
    bestuurder.wacht();
    EXPECT_EQ(code, 0);
    looptijd.wacht();
}

const std::string artefacten = ZINDRA_ARTEFACTEN;

}  // namespace

TEST(Uiterlijk, WithoutACompositorTheLockWindowIsAnOpaqueCardAndNoWindowWarns) {
    if (!app::config::zoek_bestand("/index.html")) GTEST_SKIP() << "gebouwd zonder interface";
    vang_waarschuwingen();
    met_schil("uiterlijk", [](schil::GtkSchil& s, app::toestand::Gedeeld& gedeeld) {
        ASSERT_FALSE(op_hoofd<bool>([] { return gdk_screen_is_composited(gdk_screen_get_default()) != FALSE; }))
            << "the test's display has no compositor";
        // The main window hidden, so nothing of ours lies behind the lock window.
        ASSERT_TRUE(app::integratie::bouw_hoofdvenster(s, false));
        // As the guard shows it over a locked application: the window is made
        // (joining the main window's web process) and given its target.
        app::toestand::SchildDoel doel;
        doel.doelwit = "Kaartspel";
        doel.app = app::toestand::SchildDoel::App{"kaartspel", "Kaartspel", 4242, kern::BrowserSoort::Geen};
        doel.sinds = app::toestand::klok_nu(gedeeld.context());
        doel.reden = app::toestand::SchildReden::AppOpSlot;
        app::slot::toon_schild(s, gedeeld, doel);
        ASSERT_TRUE(s.bestaat("schild"));
        // The card is on the page with its target, and its entrance is over.
        EXPECT_TRUE(wacht_op(s, "schild",
                             "(() => { const k = document.querySelector('.schild');"
                             " return !!k && k.querySelector('.schild-titel').textContent.includes('Kaartspel')"
                             " && k.getAnimations().every(a => a.playState !== 'running'); })()",
                             "true"));
        // Asked once the page has started (before, the answer would be false anyway).
        EXPECT_EQ(s.voer_js_uit("schild", "document.documentElement.classList.contains('doorzichtig')"),
                  std::string("false"))
            << "the page paints its whole window";
        // The window is an ordinary 24-bit one: no alpha channel the X server would show black.
        int diepte = op_hoofd<int>([] {
            GtkWidget* w = toplevel([](GtkWidget* x) { return !gtk_window_get_decorated(GTK_WINDOW(x)); });
            GdkWindow* g = w ? gtk_widget_get_window(w) : nullptr;
            return g ? gdk_visual_get_depth(gdk_window_get_visual(g)) : -1;
        });
        EXPECT_EQ(diepte, 24);
        auto plek = s.plek("schild");
        ASSERT_TRUE(plek);
        // On the screen: a corner outside the card in the base colour (clear in a
        // see-through window, black without a compositor), and inside the card the
        // warm flame and button and the light title, once WebKit has drawn them.
        Scherm beeld;
        for (int i = 0; i < 200; ++i) {
            beeld = op_hoofd<Scherm>([&] {
                return schermbeeld(plek->x, plek->y, plek->breedte, plek->hoogte, 4, 4,
                                   artefacten + "/schild-zonder-compositor.png");
            });
            if (beeld.warm > 500 && beeld.licht > 200) break;
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_TRUE(beeld.gelukt);
        EXPECT_EQ((std::array{beeld.r, beeld.g, beeld.b}), (std::array{9, 7, 14})) << "not black: the base colour";
        EXPECT_GT(beeld.warm, 500) << "the card's flame and button";
        EXPECT_GT(beeld.licht, 200) << "the card's title";
    });
    for (const auto& w : gevangen()) ADD_FAILURE() << "waarschuwing: " << w;
}

TEST(Uiterlijk, WindowsCarryTheFlameAndTheEntrysClassAndTheAboutDialogIsDutch) {
    if (!app::config::zoek_bestand("/index.html")) GTEST_SKIP() << "gebouwd zonder interface";
    std::string klasse = "nl.zindra.over" + std::to_string(::getpid());
    met_schil("over", [&](schil::GtkSchil& s, app::toestand::Gedeeld&) {
        ASSERT_TRUE(app::integratie::bouw_hoofdvenster(s, true));
        EXPECT_TRUE(wacht_op(s, "hoofd", "document.getElementById('wortel') !== null", "true"));
        unsigned long xid = op_hoofd<unsigned long>([] {
            GtkWidget* w = toplevel([](GtkWidget* x) { return GTK_IS_APPLICATION_WINDOW(x) != FALSE; });
            GdkWindow* g = w ? gtk_widget_get_window(w) : nullptr;
            return g ? static_cast<unsigned long>(GDK_WINDOW_XID(g)) : 0ul;
        });
        ASSERT_NE(xid, 0ul);
        Display* x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        XClassHint hint{};
        ASSERT_TRUE(XGetClassHint(x, xid, &hint));
        EXPECT_STREQ(hint.res_class, klasse.c_str()) << "the desktop entry's StartupWMClass";
        XFree(hint.res_name);
        XFree(hint.res_class);
        Atom soort = 0;
        int formaat = 0;
        unsigned long n = 0, rest = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(x, xid, XInternAtom(x, "_NET_WM_ICON", False), 0, 2, False, XA_CARDINAL, &soort, &formaat, &n,
                           &rest, &data);
        ASSERT_EQ(n, 2u) << "the window carries an icon";
        auto* maat = reinterpret_cast<unsigned long*>(data);
        EXPECT_EQ((std::array{maat[0], maat[1]}), (std::array{66ul, 66ul})) << "the flame";
        XFree(data);
        XCloseDisplay(x);

        s.kies_menu("standaard:over");
        struct Over {
            bool gevonden = false;
            int logo = 0;
            std::string knop, titel;
        };
        Over over;
        for (int i = 0; i < 100 && !over.gevonden; ++i) {
            std::this_thread::sleep_for(50ms);
            over = op_hoofd<Over>([] {
                GtkWidget* d = toplevel([](GtkWidget* w) { return GTK_IS_ABOUT_DIALOG(w) && gtk_widget_get_mapped(w); });
                if (!d) return Over{};
                GdkPixbuf* logo = gtk_about_dialog_get_logo(GTK_ABOUT_DIALOG(d));
                GtkWidget* knop = gtk_dialog_get_widget_for_response(GTK_DIALOG(d), GTK_RESPONSE_DELETE_EVENT);
                return Over{true, logo ? gdk_pixbuf_get_width(logo) : 0,
                            knop && GTK_IS_BUTTON(knop) ? gtk_button_get_label(GTK_BUTTON(knop)) : "",
                            gtk_window_get_title(GTK_WINDOW(d)) ? gtk_window_get_title(GTK_WINDOW(d)) : ""};
            });
        }
        ASSERT_TRUE(over.gevonden);
        EXPECT_EQ(over.logo, 66) << "the flame, not a missing icon";
        EXPECT_EQ(over.knop, "Sluiten");
        EXPECT_EQ(over.titel, "Over Zindra");
        std::this_thread::sleep_for(500ms);
        op_hoofd<bool>([] {
            GtkWidget* d = toplevel([](GtkWidget* w) { return GTK_IS_ABOUT_DIALOG(w) != FALSE; });
            GdkWindow* g = d ? gtk_widget_get_window(d) : nullptr;
            if (!g) return false;
            int ox = 0, oy = 0;
            gdk_window_get_origin(g, &ox, &oy);
            schermbeeld(ox, oy, gdk_window_get_width(g), gdk_window_get_height(g), 0, 0, artefacten + "/over-zindra.png");
            return true;
        });
    });
}
