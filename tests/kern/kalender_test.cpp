#include "kern/kalender.hpp"

#include <gtest/gtest.h>

#include "kern/reken.hpp"
#include "kern/zonelezing.hpp"
#include "tijd_hulp.hpp"

using namespace zindra::kern;
using namespace zindra::kern::test;

TEST(Kalender, CalendarArithmetic) {
    struct Geval {
        Datum datum;
        std::int64_t dagen;
        int weekdag;  // 0 Sunday
    } gevallen[] = {
        {{1970, 1, 1}, 0, 4},     {{1969, 12, 31}, -1, 3}, {{2000, 2, 29}, 11016, 2},
        {{2026, 12, 14}, 20801, 1}, {{2026, 10, 18}, 20744, 0}, {{1600, 3, 1}, -135080, 3},
    };
    for (const auto& g : gevallen) {
        EXPECT_EQ(dagen_sinds_epoch(g.datum), g.dagen) << dag_sleutel(g.datum);
        EXPECT_EQ(datum_uit_dagen(g.dagen), g.datum) << g.dagen;
        EXPECT_EQ(weekdag_index(g.datum), g.weekdag) << dag_sleutel(g.datum);
    }
    EXPECT_EQ(plus_dagen({2024, 2, 28}, 1), (Datum{2024, 2, 29}));
    EXPECT_EQ(plus_dagen({2025, 3, 1}, -1), (Datum{2025, 2, 28}));
    EXPECT_EQ(dag_sleutel(Datum{987, 3, 4}), "0987-03-04");
}

TEST(Kalender, DayKeyAndClockInBothZoneModes) {
    MetTz tz(tz_amsterdam);
    struct Geval {
        Moment nu;
        Tijdzone zone;
        const char* sleutel;
        UurMinuut tijd;
    } gevallen[] = {
        {utc(2026, 12, 14, 22, 59), Tijdzone::lokaal(), "2026-12-14", {23, 59}},
        {utc(2026, 12, 14, 23, 0), Tijdzone::lokaal(), "2026-12-15", {0, 0}},
        {utc(2026, 7, 1, 22, 30), Tijdzone::lokaal(), "2026-07-02", {0, 30}},  // summer time
        {utc(2026, 3, 29, 0, 59), Tijdzone::lokaal(), "2026-03-29", {1, 59}},
        {utc(2026, 3, 29, 1, 0), Tijdzone::lokaal(), "2026-03-29", {3, 0}},    // clocks go forward
        {utc(2026, 12, 14, 3, 0), Tijdzone::vast(-5 * 3600), "2026-12-13", {22, 0}},
        {-1, Tijdzone::vast(0), "1969-12-31", {23, 59}},                       // before 1970 rounds down
        {utc(2026, 12, 14, 23, 59, 59) + 999, Tijdzone::vast(0), "2026-12-14", {23, 59}},
    };
    for (const auto& g : gevallen) {
        EXPECT_EQ(dag_sleutel(g.nu, g.zone), g.sleutel) << g.nu;
        EXPECT_EQ(uur_minuut(g.zone, g.nu), g.tijd) << g.nu;
    }
    // Moments at the ends of the range never crash and give a date.
    EXPECT_FALSE(dag_sleutel(i64_max, Tijdzone::lokaal()).empty());
    EXPECT_FALSE(dag_sleutel(i64_min, Tijdzone::vast(-50000)).empty());
}

// Zones that change their clocks at midnight: 00:00 missing, 00:00 twice, and
// a two-hour jump that skips 01:00 as well.
namespace {
bool zone_veranderd = false;
bool meld_zone() { return zone_veranderd; }
}  // namespace

// A watch that says the zone stayed keeps the zone last read; once it says it
// may have changed, the next reading looks again.
TEST(Kalender, AZoneWatchDecidesWhenTheSystemsZoneIsReadAgain) {
    MetTz tz(tz_amsterdam);
    struct Weg {
        ~Weg() { zet_zonewacht(nullptr); }
    } weg;
    zet_zonewacht(&meld_zone);
    const Moment winter = utc(2026, 12, 14, 12, 0);
    EXPECT_EQ(utc_verschil(Tijdzone::lokaal(), winter), 3600);
    setenv("TZ", "UTC0", 1);
    zone_veranderd = false;
    EXPECT_EQ(utc_verschil(Tijdzone::lokaal(), winter), 3600);
    zone_veranderd = true;
    EXPECT_EQ(utc_verschil(Tijdzone::lokaal(), winter), 0);
    // Within one reading the zone is read once, whatever the watch says after.
    {
        EenZonelezing een;
        EXPECT_EQ(utc_verschil(Tijdzone::lokaal(), winter), 0);
        setenv("TZ", tz_amsterdam, 1);
        EXPECT_EQ(utc_verschil(Tijdzone::lokaal(), winter), 0);
    }
    EXPECT_EQ(utc_verschil(Tijdzone::lokaal(), winter), 3600);
    zet_zonewacht(nullptr);
    zone_veranderd = false;
    setenv("TZ", "UTC0", 1);
    EXPECT_EQ(utc_verschil(Tijdzone::lokaal(), winter), 0) << "without a watch every reading looks";
}

TEST(Kalender, MidnightThatIsMissingOrDoubled) {
    Tijdzone lok = Tijdzone::lokaal();
    {
        MetTz tz("XST3XDT,M10.3.0/0,M2.3.0/1");
        // 18 October 2026: 00:00 jumps to 01:00; 01:00 XDT is 03:00 UTC.
        EXPECT_EQ(lokale_middernacht(lok, {2026, 10, 18}), utc(2026, 10, 18, 3));
        // 15 February 2026: 01:00 XDT falls back to 00:00 XST, so midnight is
        // seen at 02:00 and at 03:00 UTC; the earlier counts.
        EXPECT_EQ(lokale_middernacht(lok, {2026, 2, 15}), utc(2026, 2, 15, 2));
        // Ordinary days in winter (standard time) and summer (daylight time).
        EXPECT_EQ(lokale_middernacht(lok, {2026, 7, 14}), utc(2026, 7, 14, 3));
        EXPECT_EQ(lokale_middernacht(lok, {2026, 12, 14}), utc(2026, 12, 14, 2));

        // A Sunday window 09:00-10:00 on the short day counts 9 h from 01:00.
        Tijdvak t{"z", {1}, 540, 600};
        auto inst = tijdvak_op_dag(t, 0, utc(2026, 10, 18, 12), lok);
        ASSERT_TRUE(inst);
        EXPECT_EQ(inst->start, utc(2026, 10, 18, 12));
        EXPECT_EQ(inst->eind, utc(2026, 10, 18, 13));
        // Spanning the fall-back night, 23:00-03:00 lasts four hours, not five.
        Tijdvak nacht{"n", {7}, 1380, 180};
        auto zat = tijdvak_op_dag(nacht, 0, utc(2026, 2, 14, 12), lok);
        ASSERT_TRUE(zat);
        EXPECT_EQ(zat->eind - zat->start, 4 * 3'600'000);
    }
    {
        MetTz tz("XST3XDT1,M10.3.0/0,M2.3.0/0");
        EXPECT_EQ(lokale_middernacht(lok, {2026, 10, 18}), utc(2026, 10, 18, 0));
    }
    EXPECT_EQ(lokale_middernacht(Tijdzone::vast(3600), {2026, 12, 14}), utc(2026, 12, 13, 23));
}

TEST(Kalender, DayCountersOfTheLocalDay) {
    MetTz tz(tz_amsterdam);
    std::map<std::string, DagStats> stats{{"2026-12-15", {1, 2, 3, 4, 5, 6}}};
    EXPECT_EQ(dag_som_op(stats, utc(2026, 12, 14, 23, 30), Tijdzone::lokaal()), (DagStats{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(dag_som_op(stats, utc(2026, 12, 14, 22, 30), Tijdzone::lokaal()), DagStats{});
}

TEST(Kalender, SumsPerKey) {
    std::int64_t verwacht[][2] = {{-3, 3}, {0, 3}, {1, 5}, {2, 8}, {3, 12}, {4, 17}, {5, 17}, {i64_max, 17}};
    for (auto [k, n] : verwacht) EXPECT_EQ(sommen_voor_sleutel(k), n) << k;
}

class Vensters : public ::testing::Test {
protected:
    MetTz tz{tz_amsterdam};
    Tijdzone lok = Tijdzone::lokaal();
    // Local times of the week of Monday 14 December 2026 (CET = UTC+1).
    static Moment lokaal(int dag, int uur, int min = 0) { return utc(2026, 12, dag, uur, min) - 3'600'000; }
};

TEST_F(Vensters, NightWindowRunsPastMidnight) {
    Tijdvak ma{"ma", {2}, 1320, 360};  // Monday 22:00-06:00
    EXPECT_EQ(lopend_tijdvak(ma, lokaal(15, 3), lok), lokaal(15, 6));
    EXPECT_EQ(lopend_tijdvak(ma, lokaal(14, 22), lok), lokaal(15, 6));  // start included
    EXPECT_EQ(lopend_tijdvak(ma, lokaal(15, 6), lok), std::nullopt);     // end excluded
    EXPECT_EQ(lopend_tijdvak(ma, lokaal(15, 23), lok), std::nullopt);
    EXPECT_EQ(volgend_tijdvak(ma, lokaal(15, 23), lok), lokaal(21, 22));
    EXPECT_EQ(volgend_tijdvak(ma, lokaal(14, 21), lok), lokaal(14, 22));
    // Exactly at the start, the next start is a week later (day offset 7).
    EXPECT_EQ(volgend_tijdvak(ma, lokaal(14, 22), lok), lokaal(21, 22));
    EXPECT_EQ(tijdvak_op_dag(ma, 1, lokaal(14, 12), lok), std::nullopt);
    EXPECT_EQ(tijdvak_op_dag(ma, -7, lokaal(21, 12), lok), (Instantie{lokaal(14, 22), lokaal(15, 6)}));
}

TEST_F(Vensters, ListsSkipInvalidWindowsAndTakeTheExtremes) {
    std::vector<Tijdvak> lijst{
        {"kort", {2}, 540, 545},                  // invalid: 5 minutes, would contain 09:02
        {"a", {2}, 480, 600},                     // 08:00-10:00
        {"b", {2}, 540, 720},                     // 09:00-12:00
        {"c", {4}, 420, 480},                     // Wednesday 07:00
        {"ver", {2}, i64_max / 2, i64_max / 2 + 100},  // valid, but its instances overflow
    };
    EXPECT_EQ(lopend_tijdvak_einde(lijst, lokaal(14, 9, 2), lok), lokaal(14, 12));
    EXPECT_EQ(lopend_tijdvak_einde(lijst, lokaal(14, 12), lok), std::nullopt);
    EXPECT_EQ(volgend_tijdvak_start(lijst, lokaal(14, 12), lok), lokaal(16, 7));
    EXPECT_EQ(volgend_tijdvak_start(lijst, lokaal(14, 7), lok), lokaal(14, 8));
    EXPECT_EQ(volgend_tijdvak_start({{"x", {2}, 540, 545}}, lokaal(14, 7), lok), std::nullopt);
    EXPECT_EQ(tijdvak_op_dag(lijst[4], 0, lokaal(14, 7), lok), std::nullopt);
    EXPECT_EQ(tijdvak_op_dag({"neg", {2}, -(i64_max / 2), 0}, 0, lokaal(14, 7), lok), std::nullopt);
    EXPECT_EQ(volgend_tijdvak_start({}, lokaal(14, 7), lok), std::nullopt);
}

TEST_F(Vensters, LockStateAndKeyBlockade) {
    const Moment nu = lokaal(14, 9);  // Monday 09:00
    Tijdvak open_nu{"o", {2}, 480, 600};
    Tijdvak later{"l", {2}, 720, 780};
    Tijdvak ongeldig{"x", {2}, 480, 485};

    auto staat = [](SlotModus modus, Uitweg u, std::vector<Tijdvak> vakken) {
        Staat s;
        s.config.slotModus = modus;
        s.config.uitweg = u;
        s.config.tijdvakken = std::move(vakken);
        return s;
    };
    struct Geval {
        const char* naam;
        Staat s;
        SlotStand stand;
        SleutelBlokkade blok;
        bool kluis;
    };
    std::vector<Geval> gevallen;
    gevallen.push_back({"earn", staat(SlotModus::Verdienen, Uitweg::Kluis, {}), slotstand::Altijd{}, blokkade::NietNodig{}, false});
    {
        Staat s = staat(SlotModus::Verdienen, Uitweg::Sommen, {});
        s.scrollEndsAt = nu + 1;
        gevallen.push_back({"earn, session", s, slotstand::Open{}, blokkade::NietNodig{}, false});
    }
    gevallen.push_back({"window", staat(SlotModus::Schema, Uitweg::Kluis, {open_nu}), slotstand::Open{}, blokkade::NietNodig{}, false});
    {
        Staat s = staat(SlotModus::Schema, Uitweg::Sommen, {open_nu});
        s.phase = Fase::Burning;
        s.roundEndsAt = nu + 60'000;
        gevallen.push_back({"round inside window", s, slotstand::Ronde{nu + 60'000}, blokkade::VlamBrandt{}, false});
        s.roundEndsAt = nu;  // due but not yet ticked: no longer a round
        gevallen.push_back({"round due", s, slotstand::Open{}, blokkade::NietNodig{}, false});
    }
    gevallen.push_back({"closed, sums", staat(SlotModus::Schema, Uitweg::Sommen, {later}), slotstand::Gesloten{lokaal(14, 12)},
                        blokkade::Geen{}, false});
    gevallen.push_back({"closed, vault", staat(SlotModus::Schema, Uitweg::Kluis, {later, ongeldig}),
                        slotstand::Gesloten{lokaal(14, 12)}, blokkade::Kluis{}, true});
    gevallen.push_back({"only invalid windows", staat(SlotModus::Schema, Uitweg::Kluis, {ongeldig}), slotstand::Gesloten{},
                        blokkade::Kluis{}, true});
    {
        Staat s = staat(SlotModus::Schema, Uitweg::Streng, {});
        s.volgendeSleutelVanaf = nu + 1;
        gevallen.push_back({"strict, waiting", s, slotstand::Gesloten{}, blokkade::Wachten{nu + 1}, false});
        s.volgendeSleutelVanaf = nu;  // the wait ends at that very millisecond
        gevallen.push_back({"strict, wait over", s, slotstand::Gesloten{}, blokkade::Geen{}, false});
        s.scrollEndsAt = nu + 1;
        gevallen.push_back({"strict, key open", s, slotstand::Open{}, blokkade::NietNodig{}, false});
        s.scrollEndsAt = nu;
        gevallen.push_back({"key just ended", s, slotstand::Gesloten{}, blokkade::Geen{}, false});
    }
    for (const auto& g : gevallen) {
        EXPECT_EQ(slot_stand(g.s, nu, lok), g.stand) << g.naam;
        EXPECT_EQ(sleutel_blokkade(g.s, nu, lok), g.blok) << g.naam;
        EXPECT_EQ(kluis_is_dicht(g.s, nu, lok), g.kluis) << g.naam;
    }
}

TEST_F(Vensters, LockLimitedToRoundsOnThisComputer) {
    const Moment nu = lokaal(14, 9);
    Staat s;
    s.config.slotModus = SlotModus::Schema;
    s.config.uitweg = Uitweg::Kluis;
    EXPECT_EQ(slot_stand_hier(s, Bereik::Altijd, nu, lok), SlotStand{slotstand::Gesloten{}});
    EXPECT_EQ(slot_stand_hier(s, Bereik::Ronde, nu, lok), SlotStand{slotstand::Open{}});
    s.phase = Fase::Burning;
    s.roundEndsAt = nu + 5;
    EXPECT_EQ(slot_stand_hier(s, Bereik::Ronde, nu, lok), SlotStand{slotstand::Ronde{nu + 5}});
    s.config.slotModus = SlotModus::Verdienen;
    EXPECT_EQ(slot_stand_hier(s, Bereik::Ronde, nu, lok), SlotStand{slotstand::Ronde{nu + 5}});

    EXPECT_EQ(bereik_uit_woord("ronde"), Bereik::Ronde);
    EXPECT_EQ(bereik_uit_woord("altijd"), Bereik::Altijd);
    EXPECT_EQ(bereik_uit_woord("Altijd"), std::nullopt);
}
