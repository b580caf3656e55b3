/*
 * Checks the seven-day strip that maak_week builds from a state's stats: one test compares the
 * JSON text exactly at a fixed offset from UTC, the other sets a time zone whose clock changes
 * fall at midnight and walks the dates one by one.
 */
#include "kern/week.hpp"

#include <gtest/gtest.h>

#include "tijd_hulp.hpp"

using namespace zindra::kern;
using namespace zindra::kern::test;

// Local midnight at UTC+1 starts Tuesday the 15th.
TEST(Week, SevenDaysOldestFirstFromStats) {
    Staat s;
    s.stats["2026-12-14"] = {3, 1, 75, 30, 0, 0};
    s.stats["2026-12-09"] = {1, 0, 25, 10, 0, 0};
    s.stats["2026-12-08"] = {9, 0, 99, 0, 0, 0};  // seven days back: outside the strip
    Json beeld = Json::object();
    // 23:00 UTC plus 3600 seconds is 00:00 on the 15th, so the strip runs from the 9th to the 15th
    // and today is still empty.
    week_naar_json(beeld, maak_week(s, utc(2026, 12, 14, 23, 0), Tijdzone::vast(3600)));
    EXPECT_EQ(json_schrijf(beeld),
              R"({"week":[{"dag":"2026-12-09","letter":"W","rondes":1,"focusMinuten":25,"vandaag":false},)"
              R"({"dag":"2026-12-10","letter":"D","rondes":0,"focusMinuten":0,"vandaag":false},)"
              R"({"dag":"2026-12-11","letter":"V","rondes":0,"focusMinuten":0,"vandaag":false},)"
              R"({"dag":"2026-12-12","letter":"Z","rondes":0,"focusMinuten":0,"vandaag":false},)"
              R"({"dag":"2026-12-13","letter":"Z","rondes":0,"focusMinuten":0,"vandaag":false},)"
              R"({"dag":"2026-12-14","letter":"M","rondes":3,"focusMinuten":75,"vandaag":false},)"
              R"({"dag":"2026-12-15","letter":"D","rondes":0,"focusMinuten":0,"vandaag":true}]})");
}

TEST(Week, ConsecutiveDatesAcrossClockChanges) {
    MetTz tz("XST3XDT,M10.3.0/0,M2.3.0/1");  // midnight missing on 18 October, doubled on 15 February
    // The first moment shows 14 to 20 October and the second 11 to 17 February, so each strip
    // spans a clock change.
    for (Moment nu : {utc(2026, 10, 20, 12), utc(2026, 2, 17, 12)}) {
        auto week = maak_week(Staat{}, nu, Tijdzone::lokaal());
        ASSERT_EQ(week.size(), 7u);
        Datum verwacht = plus_dagen(lokale_datum(Tijdzone::lokaal(), nu), -6);
        for (const auto& d : week) {
            EXPECT_EQ(d.dag, dag_sleutel(verwacht));
            verwacht = plus_dagen(verwacht, 1);
        }
        EXPECT_TRUE(week.back().vandaag);
    }
}
