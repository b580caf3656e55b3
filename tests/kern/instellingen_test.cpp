#include "kern/instellingen.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "kern/kalender.hpp"
#include "kern/vlam.hpp"
#include "tijd_hulp.hpp"

using namespace zindra::kern;
using namespace zindra::kern::test;

namespace {

// Monday 14 December 2026, 11:00 in a fixed UTC+1 zone.
const Moment instel_nu = utc(2026, 12, 14, 10);
// Open only on Tuesday mornings: shut now.
const Tijdvak dinsdag{"di", {3}, 540, 600};

Werkstaat werkstaat() {
    Werkstaat ws;
    ws.tijdzone = Tijdzone::vast(3600);
    return ws;
}

void kluis_dicht(Configuratie& c) {
    c.slotModus = SlotModus::Schema;
    c.uitweg = Uitweg::Kluis;
    c.tijdvakken = {dinsdag};
}

}  // namespace

TEST(Instellingen, NewSettingsFollowTheRulesOfTheSafetyNetAndTheVault) {
    struct Geval {
        const char* naam;
        std::function<void(Werkstaat&)> vooraf;
        std::function<void(Configuratie&)> nieuw;
        std::function<void(const Werkstaat&)> toets;
    } gevallen[] = {
        {"getallen begrensd", [](Werkstaat&) {},
         [](Configuratie& c) {
             c.focusMinutes = 0;
             c.dailyGoal = 99;
         },
         [](const Werkstaat& w) {
             EXPECT_EQ(w.staat.config.focusMinutes, 1);
             EXPECT_EQ(w.staat.config.dailyGoal, 24);
         }},
        {"het net gaat niet zo uit", [](Werkstaat& w) { w.staat.config.vangnet = true; },
         [](Configuratie& c) { c.vangnet = false; }, [](const Werkstaat& w) { EXPECT_TRUE(w.staat.config.vangnet); }},
        {"een dichte kluis houdt zijn vier", [](Werkstaat& w) { kluis_dicht(w.staat.config); },
         [](Configuratie& c) {
             c = Configuratie{};
             c.focusMinutes = 50;
             c.sleutelMinuten = 30;
         },
         [](const Werkstaat& w) {
             Configuratie verwacht;
             kluis_dicht(verwacht);
             verwacht.focusMinutes = 50;
             EXPECT_EQ(w.staat.config, verwacht);
         }},
        {"een open sessie sluit zoals hij opende",
         [](Werkstaat& w) {
             w.staat.tegoedSeconds = 300;
             open_sessie(w, instel_nu - 60'000, 300);
         },
         [](Configuratie& c) { c.slotModus = SlotModus::Schema; },
         [](const Werkstaat& w) {
             EXPECT_EQ(w.staat.config.slotModus, SlotModus::Schema);
             EXPECT_EQ(w.staat.scrollEndsAt, std::nullopt);
             EXPECT_EQ(w.staat.tegoedSeconds, 240);  // the paid rest comes back
         }},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        Werkstaat w = werkstaat();
        g.vooraf(w);
        Configuratie c = w.staat.config;
        g.nieuw(c);
        wijzig_config(w, c, instel_nu);
        g.toets(w);
    }
}

TEST(Instellingen, TheSafetyNetSwitchesOffOnlyAfterADayToThinkItOver) {
    Staat s;
    vraag_vangnet_uit(s, instel_nu);  // off already: nothing to ask
    EXPECT_EQ(s.vangnetUitVanaf, std::nullopt);

    vangnet_aan(s);
    EXPECT_TRUE(s.config.vangnet);
    vraag_vangnet_uit(s, instel_nu);
    EXPECT_EQ(s.vangnetUitVanaf, instel_nu + vangnet_bedenktijd);
    vraag_vangnet_uit(s, instel_nu + 1000);  // asking again does not move the moment
    EXPECT_EQ(s.vangnetUitVanaf, instel_nu + vangnet_bedenktijd);
    annuleer_vangnet_uit(s);
    EXPECT_EQ(s.vangnetUitVanaf, std::nullopt);

    vraag_vangnet_uit(s, instel_nu);
    vangnet_aan(s);  // switching on again cancels the request
    EXPECT_EQ(s.vangnetUitVanaf, std::nullopt);
    EXPECT_TRUE(s.config.vangnet);
}

TEST(Instellingen, ACleanSlateKeepsOnlySettingsAndRoles) {
    Werkstaat w = werkstaat();
    w.staat.config.focusMinutes = 50;
    w.staat.knownRoles = {"haard"};
    w.staat.streak = 3;
    w.staat.tegoedSeconds = 600;
    w.staat.stats["2026-12-14"].rounds = 2;
    w.feiten.push_back(Feit{"r:1", "2026-12-14", {}, 0, 1});
    schone_lei(w);
    Staat verwacht;
    verwacht.config.focusMinutes = 50;
    verwacht.knownRoles = {"haard"};
    EXPECT_EQ(w.staat, verwacht);
    EXPECT_TRUE(w.feiten.empty());
    EXPECT_EQ(w.gevolgen, (std::vector<Gevolg>{SchoneLei{}, Bericht{"Schone lei. De vlam wacht op je eerste ronde.",
                                                                     BerichtStijl::Info}}));
}
