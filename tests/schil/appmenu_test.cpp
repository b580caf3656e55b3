// The application menu as GTK holds it: titles, entries, actions and keys.
#include "app/basis/looptijd.hpp"
#include "app/basis/taken.hpp"
#include "app/integratie/appmenu.hpp"
#include "schil/gtkschil.hpp"
#include "tests/steun/bestuurder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace zindra;
using namespace std::chrono_literals;

TEST(GtkAppmenu, TheMenuBarHoldsTheEntriesWithTheirKeys) {
    schil::SchilOpties opties;
    // The process id in the app id keeps test runs side by side from claiming the same name on the
    // session bus.
    opties.app_id = "nl.zindra.appmenu" + std::to_string(::getpid());
    opties.enkel_exemplaar = false;
    app::basis::Looptijd looptijd;
    schil::GtkSchil s(opties, {});
    auto taken = std::make_shared<app::basis::Taken>(looptijd);  // the menu's work runs as the shell's tasks
    s.omgeving().taken = taken;
    zindra::proef::Bestuurder bestuurder;
    char naam[] = "zindra-proef";
    char* argv[] = {naam, nullptr};
    // The menu bar is built before the driver starts, so its checks find the entries in place. The
    // empty result at the end reports a successful start.
    int code = s.draai(1, argv, [&](schil::GtkSchil& gs) -> std::expected<void, std::string> {
        app::integratie::bouw_menubalk(gs);
        bestuurder.start(gs, [&] {
            auto menu = gs.appmenu();
            // A failed ASSERT_EQ leaves only this lambda, not the test; it keeps the indexing of
            // menu[0] to menu[3] below within range.
            ASSERT_EQ(menu.size(), 4u);
            EXPECT_EQ(menu[0].first, "Zindra");
            EXPECT_EQ(menu[2].first, "Weergave");
            using R = std::array<std::string, 3>;
            // An entry is its text, action and key. The colon in scherm:vlam calls for GLib's
            // quoted target form, where a plain word such as voorkeuren can follow a double colon.
            EXPECT_EQ(menu[2].second[0], (R{"Vlam", "app.kies('scherm:vlam')", "<Primary>1"}));
            EXPECT_EQ(menu[2].second[4], (R{"Instellingen", "app.kies('scherm:instellingen')", "<Primary>5"}));
            const auto& zindra = menu[0].second;
            std::string alles;
            for (const auto& r : zindra) alles += r[0] + " | " + r[1] + " | " + r[2] + "\n";
            // Looked up by value, so the entry may stand anywhere in this menu; alles prints the
            // whole menu when it is absent.
            EXPECT_NE(std::ranges::find(zindra, R{"Instellingen…", "app.kies::voorkeuren", "<Primary>comma"}), zindra.end())
                << alles;
            EXPECT_EQ(zindra.back(), (R{"Stop Zindra", "app.quit", "<Primary>q"})) << "quitting asks the quit guard";
            EXPECT_EQ(menu[3].first, "Venster");
            // The usual keys of this desktop, shown beside their entries.
            auto toets = [&](std::string_view tekst) {
                // The first entry with this text wins, whichever menu holds it. The fallback text
                // tells a missing entry from one that is there without a key.
                for (const auto& [titel, regels] : menu)
                    for (const auto& r : regels)
                        if (r[0] == tekst) return r[2];
                return std::string("(geen regel)");
            };
            for (auto [tekst, verwacht] : {std::pair<std::string_view, std::string_view>{"Herstel", "<Primary>z"},
                                           {"Opnieuw", "<Primary><Shift>z"}, {"Knip", "<Primary>x"},
                                           {"Kopieer", "<Primary>c"}, {"Plak", "<Primary>v"},
                                           {"Selecteer alles", "<Primary>a"}, {"Schermvullende weergave", "F11"},
                                           {"Sluit venster", "<Primary>w"}})
                EXPECT_EQ(toets(tekst), verwacht) << tekst;

            // Choosing a screen opens the main window.
            gs.kies_menu("scherm:slot");
            // Looks every 20 ms for at most 10 s and stops early once the window shows; the check
            // after the loop tells a timeout from success.
            auto eind = std::chrono::steady_clock::now() + 10s;
            while (!gs.is_zichtbaar("hoofd") && std::chrono::steady_clock::now() < eind) std::this_thread::sleep_for(20ms);
            EXPECT_TRUE(gs.is_zichtbaar("hoofd"));
        });
        return {};
    });
    // The driver's checks finish before the tasks are stopped, since the menu choice may still
    // need them.
    bestuurder.wacht();
    taken->stop();
    EXPECT_EQ(code, 0);
}
