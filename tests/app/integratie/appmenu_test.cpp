/*
 * Checks the application menu from both sides: the groups and entries it offers, and what choosing
 * an entry does to a recording shell. The first test compares plain data and needs no shell. The
 * second passes entry ids to bij_menu and polls the events and actions the shell has noted, taking
 * each step only after the previous event has arrived.
 */
#include "app/integratie/appmenu.hpp"
#include "tests/steun/nepschil.hpp"
#include "app/integratie/vensters.hpp"
#include "tests/app/hulp/wachten.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace zindra::app {
namespace {

using namespace zindra::app::integratie;

using namespace std::chrono_literals;
using schil::NepSchil;
using G = NepSchil::Gebeurtenis;
using proef::wacht_tot;

TEST(Appmenu, TheScreensHaveTheirShortcutsAndTheSettingsCommaOne) {
    auto groepen = appmenu_groepen();
    std::vector<std::string> titels;
    for (const auto& g : groepen) titels.push_back(g.titel);
    EXPECT_EQ(titels, (std::vector<std::string>{"Zindra", "Bewerken", "Weergave", "Venster"}));
    // Group 2 is Weergave by the title order checked above, so moving a group shifts these fixed
    // indexes.
    const auto& weergave = groepen[2].regels;
    const std::vector<schil::MenuRegel> schermen{{"scherm:vlam", "Vlam", "CmdOrCtrl+1"},
                                                {"scherm:slot", "Slot", "CmdOrCtrl+2"},
                                                {"scherm:inzichten", "Inzichten", "CmdOrCtrl+3"},
                                                {"scherm:apparaten", "Apparaten", "CmdOrCtrl+4"},
                                                {"scherm:instellingen", "Instellingen", "CmdOrCtrl+5"}};
    EXPECT_EQ(std::vector(weergave.begin(), weergave.begin() + 5), schermen);
    const auto& zindra = groepen[0].regels;
    EXPECT_EQ(zindra.front().id, "standaard:over");
    EXPECT_NE(std::ranges::find(zindra, schil::MenuRegel{"voorkeuren", "Instellingen…", "CmdOrCtrl+,"}), zindra.end());
    EXPECT_EQ(zindra.back(), (schil::MenuRegel{"standaard:stop", "Stop Zindra", ""}));
}

TEST(Appmenu, ChoosingAnEntryOpensItsScreenOrHides) {
    NepSchil schil;
    bij_menu(schil, "scherm:inzichten");
    // Waiting for the count before the next choice keeps the events in the order the full
    // comparison below expects.
    ASSERT_TRUE(wacht_tot([&] { return schil.gebeurtenissen().size() == 1; }));
    bij_menu(schil, "voorkeuren");
    ASSERT_TRUE(wacht_tot([&] { return schil.gebeurtenissen().size() == 2; }));
    // With nothing after the colon the prefix still matches, and an open event goes out with an
    // empty scherm.
    bij_menu(schil, "scherm:");
    ASSERT_TRUE(wacht_tot([&] { return schil.gebeurtenissen().size() == 3; }));
    bij_menu(schil, "status");  // not an entry of this menu
    EXPECT_EQ(schil.gebeurtenissen(), (std::vector<G>{{"hoofd", "open", R"({"scherm":"inzichten","actie":null})"},
                                                      {"hoofd", "open", R"({"scherm":"instellingen","actie":null})"},
                                                      {"hoofd", "open", R"({"scherm":"","actie":null})"}}));
    // Cleared so that the action found below can only come from choosing "verberg".
    schil.wis_handelingen();
    bij_menu(schil, "verberg");
    EXPECT_TRUE(wacht_tot([&] {
        auto h = schil.handelingen();
        return std::ranges::find(h, "verberg hoofd") != h.end();
    }));
}

}  // namespace
}  // namespace zindra::app
