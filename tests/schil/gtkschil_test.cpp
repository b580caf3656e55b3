#include "app/integratie/vensters.hpp"
#include "schil/gtkschil.hpp"
#include "tests/app/hulp/wachten.hpp"
#include "tests/schil/webprocessen.hpp"
#include "tests/steun/bestuurder.hpp"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

using namespace zindra::schil;
using zindra::kern::Json;
using namespace std::chrono_literals;

namespace {

constexpr const char* proefpagina = R"(<!doctype html>
<html lang="nl"><head><meta charset="utf-8"><title>Zindra</title>
<script type="module" crossorigin src="/proef.js"></script>
<link rel="stylesheet" href="/proef.css"></head>
<body><h1 id="kop">Zindra</h1><p id="regel">de schil laadt</p></body></html>)";

constexpr const char* proefstijl = R"(body { background: #09070e; color: #f5c46b; font: 28px sans-serif;
  display: flex; flex-direction: column; align-items: center; justify-content: center; height: 90vh; }
h1 { font-size: 64px; margin: 0 } p { color: #e8e2f0 })";

// Talks to the native side as the interface does, and shows what arrived.
constexpr const char* proefscript = R"(
const z = window.__ZINDRA__;
const regel = document.getElementById('regel');
regel.textContent = 'venster: ' + z.venster;
z.ontvang = (naam, payload) => {
  window.ontvangen = [naam, JSON.parse(payload)];
  regel.textContent = naam + ': ' + JSON.parse(payload).tekst;
};
window.stuur = (bericht) => window.webkit.messageHandlers.zindra.postMessage(bericht);
stuur(JSON.stringify({soort: 'opdracht', naam: 'echo', args: {x: 1, t: '</script>"\''}})).then(a => { window.antwoord = a; });
stuur(JSON.stringify({soort: 'opdracht', naam: 'weiger'})).then(a => { window.weigering = a; });
window.klaar = true;
)";

std::optional<UiBestand> proefbestanden(std::string_view pad) {
    if (pad == "/index.html") return UiBestand{"text/html", proefpagina};
    if (pad == "/proef.js") return UiBestand{"text/javascript", proefscript};
    if (pad == "/proef.css") return UiBestand{"text/css", proefstijl};
    return std::nullopt;
}

// Polls a script until it gives the wanted JSON text.
bool wacht_op(GtkSchil& s, const std::string& script, const std::string& verwacht, std::string* laatste = nullptr,
              std::string_view venster = "hoofd") {
    for (int i = 0; i < 200; ++i) {
        auto r = s.voer_js_uit(venster, script);
        if (laatste) *laatste = r ? *r : "fout: " + r.error();
        if (r && *r == verwacht) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// The titles of the windows of class `klasse` the X server shows now, asked
// over a connection of our own, as a window manager or the user sees them.
std::vector<std::string> getoond_op_scherm(const std::string& klasse) {
    std::vector<std::string> uit;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return uit;
    ::Window wortel = 0, ouder = 0, *kinderen = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &wortel, &ouder, &kinderen, &n)) {
        for (unsigned int i = 0; i < n; ++i) {
            XWindowAttributes a;
            XClassHint k{};
            if (!XGetWindowAttributes(d, kinderen[i], &a) || a.map_state != IsViewable) continue;
            if (XGetClassHint(d, kinderen[i], &k)) {
                if (k.res_class && klasse == k.res_class) {
                    char* titel = nullptr;
                    XFetchName(d, kinderen[i], &titel);
                    uit.emplace_back(titel ? titel : "");
                    if (titel) XFree(titel);
                }
                if (k.res_name) XFree(k.res_name);
                if (k.res_class) XFree(k.res_class);
            }
        }
        if (kinderen) XFree(kinderen);
    }
    XCloseDisplay(d);
    return uit;
}

}  // namespace

TEST(GtkSchil, AShellThatEndedLeavesNoWindowOnTheScreen) {
    // A shell started again in the same process, or a window manager started
    // after it, must not meet the windows of one that is gone.
    SchilOpties opties;
    opties.app_id = "nl.zindra.weg" + std::to_string(::getpid());
    opties.enkel_exemplaar = false;
    opties.bestanden = proefbestanden;
    {
        GtkSchil schil(opties, {});
        zindra::proef::Bestuurder bestuurder;
        char naam[] = "zindra-proef";
        char* argv[] = {naam, nullptr};
        int code = schil.draai(1, argv, [&](GtkSchil& s) -> std::expected<void, std::string> {
            if (auto r = zindra::app::integratie::bouw_hoofdvenster(s, true); !r) return r;
            bestuurder.start(s, [&] {
                s.kies_menu("standaard:over");
                EXPECT_TRUE(zindra::proef::wacht_tot(
                    [&] { return getoond_op_scherm(opties.app_id).size() == 2; }, 10s))
                    << "the main window and the about dialog on the screen";
            });
            return {};
        });
        bestuurder.wacht();
        EXPECT_EQ(code, 0);
    }
    EXPECT_EQ(getoond_op_scherm(opties.app_id), std::vector<std::string>{});
}

TEST(GtkSchil, LoadsOurPageCarriesMessagesBothWaysAndRefusesStrangers) {
    // Shells that ended before, in this process, may leave their web processes
    // a while: the count below is of this shell's alone.
    const auto eerder = zindra::proef::webprocessen();
    SchilOpties opties;
    opties.app_id = "nl.zindra.proef" + std::to_string(::getpid());
    opties.enkel_exemplaar = false;
    opties.bestanden = proefbestanden;
    opties.csp = "default-src 'self'; script-src 'self'; style-src 'self'";
    opties.console_naar_stdout = true;

    std::mutex slot;
    std::vector<std::string> aanroepen;
    std::vector<RunSoort> run;
    Afhandelaars afh;
    afh.opdracht = [&](Aanroep a) {
        {
            std::lock_guard l(slot);
            aanroepen.push_back(a.venster + " " + a.naam + " " + zindra::kern::json_schrijf(a.args));
        }
        // Answers come from other threads, as the dispatcher's tasks give them.
        std::thread([a = std::move(a)] {
            if (a.naam == "weiger")
                a.antwoord(std::unexpected(std::string("Er loopt al een ronde.")));
            else
                a.antwoord(a.args);
        }).detach();
    };
    afh.run = [&](RunGebeurtenis& g) {
        std::lock_guard l(slot);
        run.push_back(g.soort);
    };
    int stopvragen = 0;
    afh.mag_stoppen = [&] { return ++stopvragen > 1; };
    GtkSchil schil(opties, afh);
    zindra::proef::Bestuurder bestuurder;
    char naam[] = "zindra-proef";
    char* argv[] = {naam, nullptr};

    int code = schil.draai(1, argv, [&](GtkSchil& s) -> std::expected<void, std::string> {
        auto r = s.bouw_venster(zindra::app::integratie::hoofd_instellingen({900, 640}, true));
        if (!r) return r;
        bestuurder.start(s, [&s, &slot, &aanroepen, &eerder] {
            std::string laatste;
            EXPECT_TRUE(wacht_op(s, "window.klaar === true", "true", &laatste)) << laatste
                << *s.voer_js_uit("hoofd", "document.documentElement.outerHTML");
            EXPECT_EQ(s.voer_js_uit("hoofd", "window.__ZINDRA__.venster"), "\"hoofd\"");
            EXPECT_EQ(s.adres("hoofd"), "zindra-ui://app/index.html");
            // The style sheet came through our scheme under the policy too.
            EXPECT_TRUE(wacht_op(s, "getComputedStyle(document.body).color", "\"rgb(245, 196, 107)\"", &laatste))
                << laatste;

            // A command and its answer, a refusal with its text.
            EXPECT_TRUE(wacht_op(s, "window.antwoord", R"("{\"ok\":{\"x\":1,\"t\":\"</script>\\\"'\"}}")", &laatste))
                << laatste;
            EXPECT_TRUE(wacht_op(s, "window.weigering", R"("{\"fout\":\"Er loopt al een ronde.\"}")", &laatste))
                << laatste;
            {
                std::lock_guard l(slot);
                EXPECT_EQ(aanroepen, (std::vector<std::string>{R"(hoofd echo {"x":1,"t":"</script>\"'"})",
                                                               R"(hoofd weiger {})"}));
            }
            // Anything else is refused with a text, also a message that is no text at all.
            s.voer_js_uit("hoofd", "stuur('rommel').then(a => { window.r1 = a; }); "
                                   "stuur(42).then(a => { window.r2 = a; }); true");
            EXPECT_TRUE(wacht_op(s, "window.r1", R"("{\"fout\":\"onbekend bericht\"}")", &laatste)) << laatste;
            EXPECT_TRUE(wacht_op(s, "window.r2", R"("{\"fout\":\"onbekend bericht\"}")", &laatste)) << laatste;

            // A window action acts on the calling window.
            s.voer_js_uit("hoofd", "stuur('{\"soort\":\"venster\",\"actie\":\"verberg\"}')"
                                   ".then(a => { window.r3 = a; }); true");
            EXPECT_TRUE(wacht_op(s, "window.r3", R"("{\"ok\":null}")", &laatste)) << laatste;
            EXPECT_FALSE(s.is_zichtbaar("hoofd"));
            s.toon("hoofd");
            EXPECT_TRUE(s.is_zichtbaar("hoofd"));

            // An event reaches the page as data.
            Json payload = Json::object();
            payload.voeg_toe("tekst", "Goed bezig! \"</script><b>");
            payload.voeg_toe("stijl", "succes");
            s.zend("hoofd", "bericht", payload);
            EXPECT_TRUE(wacht_op(s, "window.ontvangen",
                                 R"(["bericht",{"tekst":"Goed bezig! \"</script><b>","stijl":"succes"}])", &laatste))
                << laatste;

            std::filesystem::create_directories(ZINDRA_ARTEFACTEN);
            std::string png = std::string(ZINDRA_ARTEFACTEN) + "/hoofd.png";
            std::this_thread::sleep_for(300ms);
            auto foto = s.momentopname("hoofd", png);
            EXPECT_TRUE(foto) << (foto ? "" : foto.error());
            EXPECT_GT(std::filesystem::exists(png) ? std::filesystem::file_size(png) : 0u, 1000u);

            // Navigation elsewhere and new windows are refused; the page stays.
            s.voer_js_uit("hoofd", "window.location.href = 'https://example.invalid/'; true");
            s.laad_adres("hoofd", "file:///etc/hostname");
            EXPECT_EQ(s.voer_js_uit("hoofd", "window.open('https://example.invalid/') === null"), "true");
            std::this_thread::sleep_for(500ms);
            EXPECT_EQ(s.adres("hoofd"), "zindra-ui://app/index.html");
            EXPECT_EQ(s.voer_js_uit("hoofd", "window.klaar === true"), "true");  // not reloaded
            EXPECT_FALSE(s.bestaat("mini"));
            // A file outside the table is not found.
            s.voer_js_uit("hoofd", "fetch('/geheim.txt').then(r => { window.r4 = r.status; }, "
                                   "() => { window.r4 = 'geweigerd'; }); true");
            EXPECT_TRUE(wacht_op(s, "window.r4 !== undefined", "true", &laatste)) << laatste;
            EXPECT_NE(s.voer_js_uit("hoofd", "window.r4"), "200");

            // A second window joins the first one's web process, with its own label and bridge.
            EXPECT_TRUE(s.bouw_venster(zindra::app::integratie::mini_instellingen()));
            EXPECT_TRUE(wacht_op(s, "window.antwoord !== undefined && window.__ZINDRA__.venster", "\"mini\"", &laatste,
                                 "mini"))
                << laatste;
            {
                std::lock_guard l(slot);
                EXPECT_NE(std::ranges::find(aanroepen, R"(mini echo {"x":1,"t":"</script>\"'"})"), aanroepen.end());
            }
            EXPECT_EQ(zindra::proef::nieuwe_webprocessen(eerder), 1u);

            // The user's quit is put to the application first: refused once, then let through.
            s.vraag_stop();
            std::this_thread::sleep_for(200ms);
            EXPECT_TRUE(s.bestaat("hoofd"));
            s.vraag_stop();
        }, zindra::proef::Einde::Eigen);
        return {};
    });
    bestuurder.wacht();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(stopvragen, 2);
    std::lock_guard l(slot);
    EXPECT_EQ(run, (std::vector<RunSoort>{RunSoort::Stopverzoek, RunSoort::Einde}));
}

TEST(GtkSchil, SigtermAndSigintGoToTheApplication) {
    // Whether a kill from outside ends the program in order is the
    // application's call (the end of the session, or a plain kill); Control+C
    // is such a kill too.
    for (int sig : {SIGTERM, SIGINT}) {
        SchilOpties opties;
        opties.app_id = "nl.zindra.proef" + std::to_string(::getpid()) + "s" + std::to_string(sig);
        opties.enkel_exemplaar = false;
        opties.bestanden = proefbestanden;
        std::vector<int> beeindigd;
        GtkSchil* schil_ptr = nullptr;
        Afhandelaars afh;
        afh.beeindigd = [&](int signaal) {
            beeindigd.push_back(signaal);
            schil_ptr->stop(3);
        };
        GtkSchil schil(opties, afh);
        schil_ptr = &schil;
        char naam[] = "zindra-proef";
        char* argv[] = {naam, nullptr};
        std::thread zender;
        int code = schil.draai(1, argv, [&](GtkSchil&) -> std::expected<void, std::string> {
            zender = std::thread([sig] { ::kill(::getpid(), sig); });
            return {};
        });
        zender.join();
        EXPECT_EQ(beeindigd, std::vector<int>{sig}) << sig;
        EXPECT_EQ(code, 3) << sig;
    }
}

namespace {

// What the launcher entry's signals said: the desktop entry they name, and
// the progress shown (none when hidden).
struct Starterstand {
    std::string adres;
    std::optional<double> voortgang;
    bool operator==(const Starterstand&) const = default;
};

struct Starterluisteraar {
    std::mutex slot;
    std::vector<Starterstand> gehoord;

    static void bij_signaal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* waarden,
                            gpointer data) {
        auto* l = static_cast<Starterluisteraar*>(data);
        if (!g_variant_is_of_type(waarden, G_VARIANT_TYPE("(sa{sv})"))) return;
        const gchar* adres = nullptr;
        GVariant* eigenschappen = nullptr;
        g_variant_get(waarden, "(&s@a{sv})", &adres, &eigenschappen);
        gdouble voortgang = -1;
        gboolean zichtbaar = FALSE;
        g_variant_lookup(eigenschappen, "progress", "d", &voortgang);
        g_variant_lookup(eigenschappen, "progress-visible", "b", &zichtbaar);
        g_variant_unref(eigenschappen);
        std::lock_guard s(l->slot);
        l->gehoord.push_back({adres, zichtbaar ? std::optional<double>(voortgang) : std::nullopt});
    }
    std::vector<Starterstand> nu() {
        std::lock_guard s(slot);
        return gehoord;
    }
};

}  // namespace

TEST(GtkSchil, TheProgressGoesToTheLauncherEntryOfTheDesktopEntry) {
    // A connection of its own on the session bus, as a dock or task manager
    // listens; its signals are handled by the shell's loop on this thread.
    GError* fout = nullptr;
    gchar* busadres = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &fout);
    ASSERT_TRUE(busadres) << (fout ? fout->message : "");
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        busadres,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &fout);
    g_free(busadres);
    ASSERT_TRUE(bus) << (fout ? fout->message : "");
    Starterluisteraar luisteraar;
    guint inschrijving = g_dbus_connection_signal_subscribe(bus, nullptr, "com.canonical.Unity.LauncherEntry", "Update",
                                                            nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                            Starterluisteraar::bij_signaal, &luisteraar, nullptr);
    // The match rule stands on the bus once the bus answers a later call.
    GVariant* id = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                               G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (id) g_variant_unref(id);

    SchilOpties opties;
    opties.app_id = "nl.zindra.voortgang" + std::to_string(::getpid());
    opties.bestanden = proefbestanden;
    const std::string adres = "application://" + opties.app_id + ".desktop";
    GtkSchil schil(opties, {});
    zindra::proef::Bestuurder bestuurder;
    char naam[] = "zindra-proef";
    char* argv[] = {naam, nullptr};
    int code = schil.draai(1, argv, [&](GtkSchil& s) -> std::expected<void, std::string> {
        bestuurder.start(s, [&] {
            s.zet_voortgang("hoofd", 40);
            s.zet_voortgang("hoofd", 140);  // out of range: shown full
            s.zet_voortgang("hoofd", std::nullopt);
            std::vector<Starterstand> verwacht{{adres, 0.4}, {adres, 1.0}, {adres, std::nullopt}};
            EXPECT_TRUE(zindra::proef::wacht_tot([&] { return luisteraar.nu().size() >= 3; }, 10s));
            EXPECT_EQ(luisteraar.nu(), verwacht);
        });
        return {};
    });
    bestuurder.wacht();
    EXPECT_EQ(code, 0);
    g_dbus_connection_signal_unsubscribe(bus, inschrijving);
    g_object_unref(bus);
}
