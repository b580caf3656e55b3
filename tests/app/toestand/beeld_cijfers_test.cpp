/*
 * Checks the figures the view draws from the history of days: the day keys, the line about the
 * phase, the scale of the flame, the streaks, the best day and the focus total. The first tests
 * fix the free functions at their edges with small maps. The last one uses those functions as the
 * yardstick for DagenCijfers, which keeps its figures between calls: after a change to the map
 * ververs has to run before the figures are read, and they must then equal a count over the whole
 * map.
 */
#include "app/toestand/beeld_cijfers.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "kern/reken.hpp"

using namespace zindra::app;
using namespace zindra::kern;
using namespace std::chrono;

namespace {

toestand::Stats met_rondes(std::initializer_list<std::pair<const char*, std::int64_t>> dagen) {
    toestand::Stats s;
    for (auto [dag, rondes] : dagen) s[dag] = DagStats{rondes, 0, rondes * 25, 0, 0, 0};
    return s;
}

year_month_day dag(const char* tekst) { return *toestand::lees_dag_sleutel(tekst); }

}  // namespace

TEST(BeeldCijfers, DayKeysReadOnlyWhenTheyAreDates) {
    EXPECT_EQ(toestand::lees_dag_sleutel("2024-02-29"), year_month_day(year{2024}, February, day{29}));
    // 29 February exists in 2024 but not in 2023, and 2024-02-9 with its closing blank has the
    // right ten characters yet no two-digit day.
    for (const char* fout : {"2023-02-29", "2024-2-09", "2024-02-9 ", "abcd-ef-gh", "", "2024/02/09", "2024-13-01"})
        EXPECT_FALSE(toestand::lees_dag_sleutel(fout)) << fout;
    EXPECT_EQ(toestand::schrijf_dag_sleutel(year_month_day(year{987}, March, day{4})), "0987-03-04");
}

TEST(BeeldCijfers, StatusLineByPhase) {
    const Moment nu = 1'000'000;
    struct Geval {
        Fase fase;
        bool haard;
        OptMoment pauze;
        const char* regel;
    } gevallen[] = {
        {Fase::AtHearth, false, nu + 1, "Pauze · de vlam rust bij de haard"},
        {Fase::AtHearth, true, nu, "De vlam wacht bij de haard"},  // the pause ends at this very moment
        {Fase::AtHearth, false, std::nullopt, "De vlam wacht op jou"},
        {Fase::Carried, false, std::nullopt, "Je draagt de vlam · breng hem naar je bureau"},
        {Fase::Burning, true, std::nullopt, "Focus · de vlam brandt"},
        {Fase::AwaitingHearth, true, std::nullopt, "Ronde klaar · breng de vlam naar de haard"},
        {Fase::AwaitingHearth, false, std::nullopt, "Ronde klaar · haal je beloning op"},
    };
    // A pause counts while its end lies after nu: nu + 1 still shows it and nu itself no longer
    // does. While the flame awaits the hearth, a known haard decides between the line about
    // bringing the flame there and the one about collecting the reward.
    for (const auto& g : gevallen) {
        Staat s;
        s.phase = g.fase;
        s.pauseEndsAt = g.pauze;
        if (g.haard) s.knownRoles = {"bureau", "haard"};
        EXPECT_EQ(toestand::status_regel(s, nu), g.regel);
    }
}

// Each round adds 0.09 to 0.7, with the count held between 0 and 7: 3 gives 0.97, and 7 and 12
// both give 1.33. The doubles are compared exactly, so a different order of calculation may fail
// here through rounding.
TEST(BeeldCijfers, FlameScaleCountsAtMostSevenRounds) {
    EXPECT_EQ(toestand::vlam_schaal(0), 0.7);
    EXPECT_EQ(toestand::vlam_schaal(-4), 0.7);
    EXPECT_EQ(toestand::vlam_schaal(3), 0.97);
    EXPECT_EQ(toestand::vlam_schaal(7), 1.33);
    EXPECT_EQ(toestand::vlam_schaal(12), 1.33);
    EXPECT_EQ(toestand::vlam_schaal(i64_max), 1.33);
}

TEST(BeeldCijfers, DayStreakSurvivesUntilTheEndOfTheNextDay) {
    // The 11th is missing, so the run before the 14th is the 13th and the 12th, 2 days; the 10th
    // stays outside until the 11th gets a round and makes it 4.
    auto s = met_rondes({{"2026-12-12", 1}, {"2026-12-13", 3}, {"2026-12-10", 2}});
    EXPECT_EQ(toestand::dag_reeks(s, dag("2026-12-14")), 2);  // none yet today
    EXPECT_EQ(toestand::dag_reeks(s, dag("2026-12-13")), 2);
    EXPECT_EQ(toestand::dag_reeks(s, dag("2026-12-15")), 0);  // a whole day without a round
    s["2026-12-14"] = DagStats{};                   // an entry with 0 rounds counts as none
    EXPECT_EQ(toestand::dag_reeks(s, dag("2026-12-14")), 2);
    s["2026-12-11"].rounds = 1;
    EXPECT_EQ(toestand::dag_reeks(s, dag("2026-12-14")), 4);
    // Across a month and a year.
    EXPECT_EQ(toestand::dag_reeks(met_rondes({{"2025-12-31", 1}, {"2026-01-01", 1}}), dag("2026-01-01")), 2);
    EXPECT_EQ(toestand::dag_reeks({}, dag("2026-01-01")), 0);
}

TEST(BeeldCijfers, LongestStreakSkipsDaysThatAreNoDates) {
    EXPECT_EQ(toestand::langste_dag_reeks({}), 0);
    EXPECT_EQ(toestand::langste_dag_reeks(met_rondes({{"2026-03-01", 1}})), 1);
    // 27 and 28 February and 1 March make 3. The key 2026-3-02 is no date and must not fill the
    // gap to 3 March, which would make the run 5.
    auto s = met_rondes({{"2026-02-27", 1},
                         {"2026-02-28", 2},
                         {"2026-03-01", 1},  // 2026 has no 29 February
                         {"2026-03-03", 5},
                         {"2026-03-04", 0},
                         {"kapot", 9},
                         {"2026-3-02", 9}});
    EXPECT_EQ(toestand::langste_dag_reeks(s), 3);
}

TEST(BeeldCijfers, BestDayIsTheLatestOfEqualDays) {
    EXPECT_EQ(toestand::beste_dag({}), std::nullopt);
    EXPECT_EQ(toestand::beste_dag(met_rondes({{"2026-01-01", 0}})), std::nullopt);
    // The 1st and the 3rd both have 5 rounds and the later one wins, with 5 x 25 = 125 focus
    // minutes.
    auto s = met_rondes({{"2026-01-03", 5}, {"2026-01-01", 5}, {"2026-01-02", 4}});
    EXPECT_EQ(toestand::beste_dag(s), (toestand::BesteDag{"2026-01-03", 5, 125}));
}

TEST(BeeldCijfers, TotalFocusSaturates) {
    toestand::Stats s;
    s["2026-01-01"].focusMinutes = 40;
    s["2026-01-02"].focusMinutes = 60;
    EXPECT_EQ(toestand::totaal_focus_minuten(s), 100);
    // 100 plus i64_max stops at i64_max, where a plain signed addition would overflow, which is
    // undefined behaviour.
    s["2026-01-03"].focusMinutes = i64_max;
    EXPECT_EQ(toestand::totaal_focus_minuten(s), i64_max);
}

TEST(BeeldCijfers, FiguresKeptPerMonthEqualAFullCountAfterEveryKindOfChange) {
    // 40 days up to New Year's Eve: a round on most days, none on every ninth.
    Dagen dagen;
    sys_days eind{year{2026} / December / 31};
    // d runs back from 31 December to 22 November with d % 9 rounds: 0 for d = 0, 9, 18, 27 and
    // 36, and at most 8 elsewhere.
    for (int d = 0; d < 40; ++d)
        dagen[toestand::schrijf_dag_sleutel(year_month_day{eind - days{d}})] = {d % 9, d % 2, 25 * (d % 9), 0, 0, 0};
    // The changes pile up on one map, so each case starts from what the earlier ones left, and
    // moving a case changes what the later ones test.
    struct Geval {
        const char* wat;
        std::function<void(Dagen&)> verander;
    } gevallen[] = {
        {"a round counted today", [](Dagen& s) { s["2026-12-31"].rounds += 1; }},
        {"a new month begins", [](Dagen& s) { s["2027-01-01"] = {1, 0, 25, 0, 0, 0}; }},
        {"days emptied at a month's edge", [](Dagen& s) {
             s["2026-11-30"].rounds = 0;
             s["2026-11-22"].rounds = 0;
             s["2026-12-01"].rounds = 0;
         }},
        {"a gap filled joins two runs across a month", [](Dagen& s) { s["2026-12-01"].rounds = 3; }},
        {"a run broken in its middle", [](Dagen& s) { s["2026-12-20"].rounds = 0; }},
        {"the best day equalled in an earlier month", [](Dagen& s) { s["2026-11-25"].rounds = 9; }},
        {"... and in a later one", [](Dagen& s) { s["2027-01-01"].rounds = 9; }},
        {"the best day lowered", [](Dagen& s) { s["2027-01-01"].rounds = 2; }},
        {"a day long past changed", [](Dagen& s) { s[s.begin()->first].aborted += 7; }},
        {"a day removed", [](Dagen& s) { s.erase("2026-12-02"); }},
        {"a whole month removed", [](Dagen& s) {
             // The loop walks a copy, because erasing from s would invalidate the iterator it
             // stands on.
             for (auto& [dag, d] : Dagen::Kaart(s)) if (dag.starts_with("2026-11")) s.erase(dag);
         }},
        {"keys that are no dates", [](Dagen& s) {
             s["2026-1"].rounds = 12;  // shorter than a month, before the month's days
             s["2026-12-3x"].rounds = 2;
             s[""].rounds = 3;
             s["2026-02-30"] = {4, 0, 100, 0, 0, 0};
         }},
        {"focus minutes that saturate, then come back down", [](Dagen& s) {
             // Saturating addition depends on the order: i64_max followed by -500 ends below
             // i64_max, while a -500 added earlier can be swallowed. Figures kept per month must
             // still give the total of the full count.
             s["2026-12-10"].focusMinutes = i64_max;
             s["2026-12-28"].focusMinutes = -500;
         }},
        {"... and below the lowest total", [](Dagen& s) { s["2026-12-29"].focusMinutes = i64_min; }},
        {"more days changed than the journal holds", [](Dagen& s) {
             for (int keer = 0; keer < 2; ++keer)
                 for (auto& [dag, d] : Dagen::Kaart(s)) s[dag].rounds += 1;
         }},
        {"put back from a copy", [](Dagen& s) {
             // The new content arrives by assignment and not by an edit of one day in s, so
             // ververs has to notice that as well.
             Dagen kopie = s;
             kopie["2026-12-15"].rounds = 0;
             s = kopie;
         }},
        {"replaced by a merged map", [](Dagen& s) {
             Dagen::Kaart samen = s.kaart();
             samen["2025-06-01"].rounds = 1;
             s = std::move(samen);
         }},
        {"cleared", [](Dagen& s) { s.clear(); }},
        {"the first day of an empty history", [](Dagen& s) { s["2027-01-02"].rounds = 1; }},
    };
    toestand::DagenCijfers cijfers;
    auto vergelijk = [&] {
        EXPECT_EQ(cijfers.langste_dag_reeks(), toestand::langste_dag_reeks(dagen));
        EXPECT_EQ(cijfers.beste_dag(), toestand::beste_dag(dagen));
        EXPECT_EQ(cijfers.totaal_focus_minuten(), toestand::totaal_focus_minuten(dagen));
    };
    EXPECT_TRUE(cijfers.ververs(dagen));
    vergelijk();
    EXPECT_FALSE(cijfers.ververs(dagen));  // nothing changed: nothing to look at
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.wat);
        g.verander(dagen);
        cijfers.ververs(dagen);
        vergelijk();
    }
    // A history kept in another map is counted afresh.
    Dagen ander{{"2026-05-05", DagStats{2, 0, 50, 0, 0, 0}}};
    EXPECT_TRUE(cijfers.ververs(ander));
    EXPECT_EQ(cijfers.beste_dag(), (toestand::BesteDag{"2026-05-05", 2, 50}));
}
