// The real embedded interface in the real shell: every window loads it under
// the program's policy, finds the bridge and talks to the dispatcher.
#include "app/config/context.hpp"
#include "app/basis/looptijd.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "app/proces/opstart.hpp"
#include "app/integratie/vensters.hpp"
#include "schil/gtkschil.hpp"
#include "tests/app/hulp/omgeving.hpp"
#include "tests/steun/bestuurder.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

using namespace zindra;
using namespace std::chrono_literals;

namespace {

bool wacht_op(schil::GtkSchil& s, std::string_view label, const std::string& script, const std::string& verwacht,
              std::string* laatste) {
    for (int i = 0; i < 300; ++i) {
        auto r = s.voer_js_uit(label, script);
        *laatste = r ? *r : "fout: " + r.error();
        if (r && *r == verwacht) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

schil::SchilOpties ui_opties() {
    auto context = app::config::bouw_context();
    schil::SchilOpties opties;
    opties.app_id = "nl.zindra.proefui" + std::to_string(::getpid());
    opties.enkel_exemplaar = false;
    opties.csp = context.beleid;
    opties.bestanden = [](std::string_view pad) -> std::optional<schil::UiBestand> {
        auto b = app::config::zoek_bestand(pad);
        if (!b) return std::nullopt;
        return schil::UiBestand{std::string(b->mime), std::move(b->inhoud)};
    };
    return opties;
}

constexpr const char* drift = "document.querySelector('.achtergrond').style.getPropertyValue('--drift')";

// Runs the real shell with its main window on a fresh dispatcher; `bestuur` drives
// it from a thread of its own, then the shell stops. `voor` runs on the main thread first.
void met_hoofdvenster(const std::function<void(app::toestand::Gedeeld&)>& begin, const std::function<void()>& voor,
                      const std::function<void(schil::GtkSchil&)>& bestuur) {
    app::basis::Looptijd looptijd;
    zindra::proef::ProefOmgeving proef(looptijd);
    begin(proef.gedeeld);
    schil::Afhandelaars afh;
    afh.opdracht = app::proces::opdracht_afhandelaar(proef.omgeving);
    schil::GtkSchil schil(ui_opties(), afh);
    zindra::proef::Bestuurder bestuurder;
    char naam[] = "zindra-proef";
    char* argv[] = {naam, nullptr};
    int code = schil.draai(1, argv, [&](schil::GtkSchil& s) -> std::expected<void, std::string> {
        voor();
        if (auto r = app::integratie::bouw_hoofdvenster(s, true); !r) return r;
        bestuurder.start(s, [&s, &bestuur] { bestuur(s); });
        return {};
    });
    bestuurder.wacht();
    EXPECT_EQ(code, 0);
    looptijd.wacht();
}

}  // namespace

TEST(Interface, EveryWindowRunsTheEmbeddedInterfaceUnderThePolicy) {
    if (!app::config::zoek_bestand("/index.html")) GTEST_SKIP() << "gebouwd zonder interface";
    auto opties = ui_opties();
    app::basis::Looptijd looptijd;
    zindra::proef::ProefOmgeving proef(looptijd);
    const app::opdrachten::Opdrachtomgeving& omgeving = proef.omgeving;
    schil::Afhandelaars afh;
    afh.opdracht = app::proces::opdracht_afhandelaar(omgeving);
    schil::GtkSchil schil(opties, afh);
    zindra::proef::Bestuurder bestuurder;
    char naam[] = "zindra-proef";
    char* argv[] = {naam, nullptr};
    int code = schil.draai(1, argv, [&](schil::GtkSchil& s) -> std::expected<void, std::string> {
        if (auto r = app::integratie::bouw_hoofdvenster(s, true); !r) return r;
        if (auto r = s.bouw_venster(app::integratie::schild_instellingen()); !r) return r;
        app::integratie::houd_mini_bij(s, true);
        // See-through only where a compositor can show it (the test's display has none).
        bool compositor = gdk_screen_is_composited(gdk_screen_get_default()) != FALSE;
        bestuurder.start(s, [&s, compositor] {
            std::filesystem::create_directories(ZINDRA_ARTEFACTEN);
            for (std::string label : {"hoofd", "mini", "schild"}) {
                std::string laatste;
                // The entry marks the see-through windows once its bridge is up.
                bool doorzichtig = label != "hoofd" && compositor;
                EXPECT_TRUE(wacht_op(s, label, "document.documentElement.classList.contains('doorzichtig')",
                                     doorzichtig ? "true" : "false", &laatste))
                    << label << ": " << laatste;
                EXPECT_TRUE(wacht_op(s, label, "document.getElementById('wortel') !== null", "true", &laatste))
                    << label << ": " << laatste;
                // A command through the page's own bridge reaches the dispatcher and is answered.
                s.voer_js_uit(label, "window.webkit.messageHandlers.zindra.postMessage("
                                     "JSON.stringify({soort: 'opdracht', naam: 'geen_opdracht', args: {}}))"
                                     ".then(a => { window.proefAntwoord = a; }); true");
                EXPECT_TRUE(wacht_op(s, label, "window.proefAntwoord",
                                     R"("{\"fout\":\"Command geen_opdracht not found\"}")", &laatste))
                    << label << ": " << laatste;
                std::this_thread::sleep_for(700ms);
                auto foto = s.momentopname(label, std::string(ZINDRA_ARTEFACTEN) + "/interface-" + label + ".png");
                EXPECT_TRUE(foto) << label << ": " << (foto ? "" : foto.error());
            }
        });
        return {};
    });
    bestuurder.wacht();
    EXPECT_EQ(code, 0);
    looptijd.wacht();
}

// The main window spends most of the day hidden: its page must know, so the
// background's drift and the drawings sleep; and with animations off in the
// desktop's settings nothing drifts at all.
TEST(Interface, AHiddenWindowsPageIsHiddenAndStandsStill) {
    if (!app::config::zoek_bestand("/index.html")) GTEST_SKIP() << "gebouwd zonder interface";
    for (bool animaties : {true, false}) {
        auto zet_animaties = [animaties] {
            g_object_set(gtk_settings_get_default(), "gtk-enable-animations", animaties, nullptr);
        };
        met_hoofdvenster([](app::toestand::Gedeeld&) {}, zet_animaties, [animaties](schil::GtkSchil& s) {
            std::string laatste;
            EXPECT_TRUE(wacht_op(s, "hoofd", "document.querySelector('.achtergrond') !== null", "true", &laatste))
                << laatste;
            EXPECT_EQ(s.voer_js_uit("hoofd", "document.visibilityState"), "\"visible\"");
            EXPECT_EQ(s.voer_js_uit("hoofd", "matchMedia('(prefers-reduced-motion: reduce)').matches"),
                      animaties ? "false" : "true");
            auto voor = s.voer_js_uit("hoofd", drift);
            if (animaties) {
                // The drift takes a step every few seconds.
                ASSERT_TRUE(voor);
                EXPECT_TRUE(wacht_op(s, "hoofd", std::string(drift) + " !== " + *voor, "true", &laatste))
                    << "de achtergrond drijft niet";
            } else {
                std::this_thread::sleep_for(2500ms);
                EXPECT_EQ(voor, "\"\"");
                EXPECT_EQ(s.voer_js_uit("hoofd", drift), "\"\"");
            }

            s.verberg("hoofd");
            EXPECT_TRUE(wacht_op(s, "hoofd", "document.visibilityState", "\"hidden\"", &laatste)) << laatste;
            voor = s.voer_js_uit("hoofd", drift);
            std::this_thread::sleep_for(4500ms);  // longer than a step
            EXPECT_EQ(s.voer_js_uit("hoofd", drift), voor);

            s.toon("hoofd");
            EXPECT_TRUE(wacht_op(s, "hoofd", "document.visibilityState", "\"visible\"", &laatste)) << laatste;
        });
    }
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", TRUE, nullptr);
}

// A refusal travels back through the real bridge to the page: asking to join a
// fire while the sync service cannot be reached shows the program's own text.
TEST(Interface, ARefusedJoinShowsTheProgramsText) {
    if (!app::config::zoek_bestand("/index.html")) GTEST_SKIP() << "gebouwd zonder interface";
    auto ingewerkt = [](app::toestand::Gedeeld& g) {
        g.verander([](app::toestand::Toestand& t, kern::Moment) { t.voorkeuren.ingewerkt = true; });
    };
    met_hoofdvenster(ingewerkt, [] {}, [](schil::GtkSchil& s) {
        std::string laatste;
        auto knop = [](std::string_view kiezer, std::string_view tekst) {
            return "[...document.querySelectorAll('" + std::string(kiezer) + "')].find(k => k.textContent === '" +
                   std::string(tekst) + "')";
        };
        EXPECT_TRUE(wacht_op(s, "hoofd", knop(".rail-knop", "Apparaten") + " !== undefined", "true", &laatste))
            << laatste;
        s.voer_js_uit("hoofd", knop(".rail-knop", "Apparaten") + ".click(); true");
        std::string aansluiten = knop("button", "Sluit aan bij je vuur");
        EXPECT_TRUE(wacht_op(s, "hoofd", aansluiten + " !== undefined", "true", &laatste)) << laatste;
        s.voer_js_uit("hoofd", aansluiten + ".click(); true");
        // Without a sync service the program refuses, and the page shows its text.
        EXPECT_TRUE(wacht_op(s, "hoofd", "document.querySelector('.toast.waarschuwing')?.textContent ?? ''",
                             R"("Geen verbinding. Probeer het zo nog eens.")", &laatste))
            << laatste;
        EXPECT_TRUE(wacht_op(s, "hoofd", aansluiten + ".disabled", "false", &laatste)) << laatste;
    });
}
