/*
 * Drives the shield window and the floating flame through a fake shell that records what it is
 * asked to do. Each test calls the functions with the fixture's shared state and shell, then
 * compares the stored target with the recorded actions, events and log lines. Time comes from the
 * fake clock, so a round ends when a test moves the clock.
 */
#include "tests/steun/log_opname.hpp"
#include "app/basis/log.hpp"
#include "tests/steun/nepschil.hpp"
#include "app/slot/schild.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/app/nep_tijd.hpp"

using namespace zindra::app;
using namespace zindra::app::toestand;
using namespace zindra::app::slot;
using zindra::schil::NepSchil;
using Handelingen = std::vector<std::string>;

namespace {

// Saving does nothing here, so state changes stay in memory.
struct Niets final : Vastlegger {
    void leg_vast(toestand::Toestand&, zindra::kern::Moment) override {}
};

// The order of the members matters: ctx is built on tijd, and g on ctx and niets.
struct SchildTest : testing::Test {
    test::NepTijd tijd;
    basis::AppContext ctx{tijd};
    Niets niets;
    toestand::Gedeeld g{toestand::Toestand{}, ctx, niets};
    NepSchil schil;

    // The id follows from the name: doel("Spel", 10) gives "org.voorbeeld.Spel", which the
    // bringing-back test expects.
    static toestand::SchildDoel doel(std::string naam, std::int32_t pid) {
        toestand::SchildDoel d;
        d.doelwit = naam;
        d.app = toestand::SchildDoel::App{"org.voorbeeld." + naam, naam, pid, zindra::kern::BrowserSoort::Firefox};
        return d;
    }
    std::optional<toestand::SchildDoel> opgeslagen() {
        return g.lees([](const toestand::Toestand& t) { return t.schild; });
    }
};

}  // namespace

TEST_F(SchildTest, ASecondShieldReplacesTheTargetAndRefreshesTheSameWindow) {
    toon_schild(schil, g, doel("Spel", 10));
    toon_schild(schil, g, doel("Video", 11));
    EXPECT_EQ(opgeslagen()->doelwit, "Video");
    auto h = schil.handelingen();
    EXPECT_EQ(std::count(h.begin(), h.end(), "bouw schild"), 1);
    // Just the last four actions belong to the second call; its count of builds above stays at
    // one.
    EXPECT_EQ(Handelingen(h.end() - 4, h.end()),
              (Handelingen{"centreer schild", "toon schild", "focus schild", "vooraan schild"}));
    EXPECT_EQ(schil.gebeurtenissen().size(), 2u);
    EXPECT_EQ(schil.gebeurtenissen()[1].naam, "schild");
    EXPECT_EQ(schil.venster("schild")->hoogte, 640);
}

TEST_F(SchildTest, AFailedWindowKeepsTheTarget) {
    schil.laat_bouwen_mislukken("geen scherm");
    LogOpname opname;
    toon_schild(schil, g, doel("Spel", 10));
    EXPECT_TRUE(opname.bevat("slot-venster maken mislukt: geen scherm"));
    // The target is stored although the window failed, but no event goes out.
    EXPECT_TRUE(opgeslagen());
    EXPECT_TRUE(schil.gebeurtenissen().empty());
}

TEST_F(SchildTest, BringingBackHidesForgetsAndOnlyThenTouchesTheApplication) {
    std::vector<std::string> teruggehaald;
    // The id is recorded before the outcome is decided, so a failed attempt counts too. Pid 99 is
    // the one that fails.
    toestand::AppTerughaler terughaler = [&](const toestand::SchildDoel::App& a) -> std::expected<void, std::string> {
        teruggehaald.push_back(a.id);
        if (a.pid == 99) return std::unexpected(a.naam + " draait niet meer");
        return {};
    };
    toon_schild(schil, g, doel("Spel", 10));
    haal_app_terug(schil, g, toestand::BedekteApp::Blijft, terughaler);
    EXPECT_FALSE(opgeslagen());
    EXPECT_FALSE(schil.is_zichtbaar("schild"));
    EXPECT_TRUE(teruggehaald.empty());

    // The previous call emptied the stored target, so the shield has to be shown again first.
    toon_schild(schil, g, doel("Spel", 10));
    haal_app_terug(schil, g, toestand::BedekteApp::NaarVoren, terughaler);
    EXPECT_EQ(teruggehaald, std::vector<std::string>{"org.voorbeeld.Spel"});

    LogOpname opname;
    toon_schild(schil, g, doel("Weg", 99));
    haal_app_terug(schil, g, toestand::BedekteApp::NaarVoren, terughaler);
    EXPECT_TRUE(opname.bevat("Weg terughalen mislukt: Weg draait niet meer"));
    haal_app_terug(schil, g, toestand::BedekteApp::NaarVoren, terughaler);  // nothing stored: nothing to bring back
    EXPECT_EQ(teruggehaald.size(), 2u);
}

TEST_F(SchildTest, TheFlameFloatsWhileTheRoundBurnsWithThePreferenceOn) {
    auto nu = tijd.wand.load();
    // The round runs from nu - 1000 to nu + 1000, so moving the clock by 1000 lands exactly on its
    // end, which no longer counts as burning.
    g.zonder_vastleggen([&](toestand::Toestand& t) {
        t.voorkeuren.zwevendeVlam = true;
        t.werkstaat.staat.phase = zindra::kern::Fase::Burning;
        t.werkstaat.staat.roundStartedAt = nu - 1000;
        t.werkstaat.staat.roundEndsAt = nu + 1000;
    });
    houd_mini_bij(schil, g);
    EXPECT_TRUE(schil.is_zichtbaar("mini"));
    tijd.loop(1000);  // the round's end is reached
    houd_mini_bij(schil, g);
    EXPECT_FALSE(schil.is_zichtbaar("mini"));
    // Back inside the round, so the preference alone decides the last check.
    tijd.loop(-1000);
    g.zonder_vastleggen([](toestand::Toestand& t) { t.voorkeuren.zwevendeVlam = false; });
    houd_mini_bij(schil, g);
    EXPECT_FALSE(schil.is_zichtbaar("mini"));
}
