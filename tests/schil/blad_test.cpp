// The tray item for real under the test's display: the flame icon where a tray
// host reads it, the countdown as its label, the menu rebuilt only when its
// lines change, and a chosen line reaching the handler. The session bus has
// no tray host, so the library falls back to an X11 tray icon that nothing
// embeds: what the item holds is read back from it, not from a screen.
#include "schil/blad.hpp"
#include "schil/gtkschil.hpp"
#include "schil/vlam_icoon.hpp"
#include "tests/steun/bestuurder.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace zindra;
using namespace std::chrono_literals;
using app::integratie::BladRegel;

namespace {

template <class F>
bool wacht_tot(F f) {
    for (int i = 0; i < 250; ++i) {
        if (f()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

}  // namespace

TEST(Blad, ShowsTheFlameTheCountdownAndTheMenuAndAnswersItsLines) {
    schil::SchilOpties opties;
    opties.app_id = "nl.zindra.blad" + std::to_string(::getpid());
    opties.enkel_exemplaar = false;
    schil::GtkSchil s(opties, {});
    schil::AppIndicatorBlad blad;
    std::mutex slot;
    std::vector<std::string> gekozen;
    zindra::proef::Bestuurder bestuurder;
    char naam[] = "zindra-proef";
    char* argv[] = {naam, nullptr};
    int code = s.draai(1, argv, [&](schil::GtkSchil& gs) -> std::expected<void, std::string> {
        auto r = blad.bouw([&](std::string id) {
            std::lock_guard l(slot);
            gekozen.push_back(std::move(id));
        });
        if (!r) return r;
        bestuurder.start(gs, [&] {
            auto b = blad.beeld();
            ASSERT_TRUE(b);
            EXPECT_EQ(b->titel, "Zindra");
            EXPECT_EQ(b->icoon, "zindra-vlam");
            // The host finds the icon by name in the item's folder: our own flame, 66 x 66.
            std::string pad = b->icoonmap + "/zindra-vlam.png";
            std::ifstream in(pad, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            auto eigen = schil::vlam_icoon();
            EXPECT_EQ(bytes.str(), std::string(reinterpret_cast<const char*>(eigen.data()), eigen.size()));
            GdkPixbuf* pb = gdk_pixbuf_new_from_file(pad.c_str(), nullptr);
            ASSERT_NE(pb, nullptr);
            EXPECT_EQ(gdk_pixbuf_get_width(pb), 66);
            EXPECT_EQ(gdk_pixbuf_get_height(pb), 66);
            g_object_unref(pb);

            app::toestand::MenubalkStand brandt;
            brandt.tooltip = "Zindra · De vlam brandt · nog 25 min";
            brandt.status = "De vlam brandt · nog 25 min";
            brandt.titel = "24:05";
            brandt.aftellen = true;
            brandt.stop = "Stoppen kan na je ronde";
            blad.pas_toe(brandt, std::nullopt);
            EXPECT_TRUE(wacht_tot([&] { return blad.beeld()->menus_gebouwd == 1; }));
            b = blad.beeld();
            EXPECT_EQ(b->label, "24:05");
            EXPECT_EQ(b->titel, "Zindra · De vlam brandt · nog 25 min");
            EXPECT_EQ(b->menu, (std::vector<BladRegel>{{"status", "De vlam brandt · nog 25 min", false},
                                                       {},
                                                       {"open", "Open Zindra", true},
                                                       {},
                                                       {"stop", "Stoppen kan na je ronde", false}}));

            // A new second changes the label and leaves the menu alone.
            auto later = brandt;
            later.titel = "24:04";
            blad.pas_toe(later, brandt);
            EXPECT_TRUE(wacht_tot([&] { return blad.beeld()->label == "24:04"; }));
            EXPECT_EQ(blad.beeld()->menus_gebouwd, 1);

            // The round ends: no label, an action line, and stopping is possible again.
            app::toestand::MenubalkStand klaar;
            klaar.tooltip = "Zindra · Ronde klaar · je beloning wacht";
            klaar.status = "Ronde klaar · je beloning wacht";
            klaar.knop = "Haal je beloning op";
            klaar.knopSoort = app::toestand::KnopSoort::HaalBinnen;
            blad.pas_toe(klaar, later);
            EXPECT_TRUE(wacht_tot([&] { return blad.beeld()->menus_gebouwd == 2; }));
            b = blad.beeld();
            EXPECT_EQ(b->label, "");
            EXPECT_EQ(b->menu, (std::vector<BladRegel>{{"status", "Ronde klaar · je beloning wacht", false},
                                                       {},
                                                       {"knop", "Haal je beloning op", true},
                                                       {"open", "Open Zindra", true},
                                                       {},
                                                       {"stop", "Stop Zindra", true}}));
            EXPECT_TRUE(blad.kies("knop"));
            EXPECT_TRUE(blad.kies("stop"));
            EXPECT_FALSE(blad.kies("bijwerken"));  // not in this menu
            {
                std::lock_guard l(slot);
                EXPECT_EQ(gekozen, (std::vector<std::string>{"knop", "stop"}));
            }
        });
        return {};
    });
    bestuurder.wacht();
    EXPECT_EQ(code, 0);
}

TEST(Blad, AnIconItCannotWriteCostsOnlyTheFlame) {
    // The icon's folder taken by a file, made read-only, or under a file:
    // the item is still made, with a standard icon, and start-up goes on.
    char sjabloon[] = "/tmp/zindra-blad-XXXXXX";
    ASSERT_NE(::mkdtemp(sjabloon), nullptr);
    std::filesystem::path tmp = sjabloon;
    std::ofstream(tmp / "bestand").close();
    std::filesystem::create_directory(tmp / "alleen-lezen");
    std::filesystem::permissions(tmp / "alleen-lezen", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    struct Geval {
        std::string naam;
        std::filesystem::path map;
    } gevallen[] = {{"a file in its place", tmp / "bestand"},
                    {"read-only", tmp / "alleen-lezen"},
                    {"under a file", tmp / "bestand" / "zindra"}};
    schil::SchilOpties opties;
    opties.app_id = "nl.zindra.bladicoon" + std::to_string(::getpid());
    opties.enkel_exemplaar = false;
    schil::GtkSchil s(opties, {});
    char naam[] = "zindra-proef";
    char* argv[] = {naam, nullptr};
    int code = s.draai(1, argv, [&](schil::GtkSchil& gs) -> std::expected<void, std::string> {
        for (const auto& g : gevallen) {
            // Root writes into a read-only folder all the same.
            if (g.naam == "read-only" && ::geteuid() == 0) continue;
            SCOPED_TRACE(g.naam);
            schil::AppIndicatorBlad blad(g.map);
            EXPECT_TRUE(blad.bouw([](std::string) {}).has_value());
            auto b = blad.beeld();
            EXPECT_TRUE(b);
            if (!b) continue;
            EXPECT_EQ(b->icoon, "appointment-soon");
            EXPECT_EQ(b->titel, "Zindra");
        }
        gs.stop(0);
        return {};
    });
    std::filesystem::permissions(tmp / "alleen-lezen", std::filesystem::perms::owner_all);
    std::filesystem::remove_all(tmp);
    EXPECT_EQ(code, 0);
}
