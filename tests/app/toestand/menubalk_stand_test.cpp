/*
 * Checks what the menu bar shows for a given state and time: title, status, button, stop line and
 * update line. bereken_menubalk takes the moment as an argument, so the tests compute everything
 * at a fixed noon without a clock. Update lines also depend on the properties of the running copy,
 * passed as the third argument.
 */
#include "app/toestand/menubalk_stand.hpp"

#include <gtest/gtest.h>

#include "app/toestand/beeld.hpp"
#include "tests/app/app_opstelling.hpp"

using namespace zindra::app;
using namespace zindra::app::test;
using namespace zindra::kern;

namespace {

// A round that began a minute before noon and has ms_over left at noon; 0 gives a round that ends
// at that very moment.
toestand::Toestand brandend(std::int64_t ms_over) {
    toestand::Toestand t = verse_toestand("/nergens");
    t.werkstaat.staat.phase = Fase::Burning;
    t.werkstaat.staat.roundStartedAt = middag - 60'000;
    t.werkstaat.staat.roundEndsAt = middag + ms_over;
    return t;
}

}  // namespace

TEST(MenubalkStand, CountdownTitleRoundsUp) {
    struct Geval {
        std::int64_t ms_over;
        std::optional<std::string> titel;
    } gevallen[] = {
        {500, "0:01"}, {59'500, "1:00"}, {61'000, "1:01"}, {24 * 60'000 + 5'000, "24:05"}, {0, std::nullopt},
    };
    // Seconds round up, so 59,500 ms reads 1:00 and 500 ms still reads 0:01. With 0 left there is
    // no title at all rather than 0:00.
    for (const auto& g : gevallen) EXPECT_EQ(toestand::bereken_menubalk(brandend(g.ms_over), middag, {}).titel, g.titel) << g.ms_over;

    toestand::Toestand t = brandend(61'000);
    t.voorkeuren.tijdInMenubalk = false;
    EXPECT_EQ(toestand::bereken_menubalk(t, middag, {}).titel, std::nullopt);
}

TEST(MenubalkStand, LinesByPhase) {
    toestand::MenubalkStand m = bereken_menubalk(brandend(61'000), middag, {});
    // Minutes round up too: 61 seconds left reads as 2 min here, while the title shows 1:01.
    EXPECT_EQ(m.status, "De vlam brandt · nog 2 min");
    EXPECT_EQ(m.tooltip, "Zindra · De vlam brandt · nog 2 min");
    EXPECT_EQ(m.knop, "");
    EXPECT_EQ(m.knopSoort, toestand::KnopSoort::Niets);
    EXPECT_EQ(m.stop, "Stoppen kan na je ronde");
    EXPECT_TRUE(m.aftellen);

    toestand::Toestand t = verse_toestand("/nergens");
    // 5400 seconds are 1 hour and 30 minutes of credit.
    t.werkstaat.staat.tegoedSeconds = 5400;
    m = toestand::bereken_menubalk(t, middag, {});
    EXPECT_EQ(m.status, "De vlam wacht · 1 u 30 m tegoed");
    EXPECT_EQ(m.knop, "Ontsteek de vlam · 25 min");
    EXPECT_EQ(m.knopSoort, toestand::KnopSoort::Ontsteek);
    EXPECT_EQ(m.stop, std::nullopt);

    t.werkstaat.staat.phase = Fase::AwaitingHearth;
    m = bereken_menubalk(t, middag, {});
    EXPECT_EQ(m.status, "Ronde klaar · je beloning wacht");
    EXPECT_EQ(m.knopSoort, toestand::KnopSoort::HaalBinnen);
    // With strict chips and a known role the reward needs the phone, so the button turns into a
    // hint and its kind into Niets, which leaves nothing to click.
    t.werkstaat.staat.config.strictChips = true;
    t.werkstaat.staat.knownRoles = {"haard"};
    m = bereken_menubalk(t, middag, {});
    EXPECT_EQ(m.knop, "Tik je chip met je telefoon");
    EXPECT_EQ(m.knopSoort, toestand::KnopSoort::Niets);

    t = verse_toestand("/nergens");
    // Five minutes after noon, shown as the local time 12:05.
    t.werkstaat.staat.pauseEndsAt = middag + 5 * 60'000;
    EXPECT_EQ(bereken_menubalk(t, middag, {}).status, "Pauze tot 12:05");

    t.bijwerken.stand = toestand::BijwerkStand::Beschikbaar;
    t.bijwerken.versie = "1.2.0";
    EXPECT_EQ(bereken_menubalk(t, middag, {}).bijwerken, std::nullopt);  // this copy cannot update itself
    toestand::AppEigenschappen eig;
    eig.kanBijwerken = true;
    EXPECT_EQ(bereken_menubalk(t, middag, eig).bijwerken, "Versie 1.2.0 staat klaar…");
    // Whether the bundle can be written decides the wording: without it the version is merely said
    // to be ready, with it the line offers the update itself.
    eig.bundelSchrijfbaar = true;
    EXPECT_EQ(bereken_menubalk(t, middag, eig).bijwerken, "Werk bij naar versie 1.2.0…");
}
