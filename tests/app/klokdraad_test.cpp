/*
 * Checks two pure rules with tables of times: how long the clock thread sleeps, and when a
 * watcher's heartbeat is too old.
 */
#include "app/klokdraad.hpp"

#include <gtest/gtest.h>

using namespace zindra::app;

// The wait is 1005 less the milliseconds already gone in this second, so at 999 it is 6. Times
// before 1970 need a remainder that is not negative: -1 counts as 999.
TEST(KlokWachttijd, WakesFiveMillisecondsAfterTheNextSecond) {
    std::pair<std::int64_t, std::int64_t> gevallen[] = {
        {1'700'000'000'000, 1005}, {1'700'000'000'005, 1000}, {1'700'000'000'006, 999}, {1'700'000'000'999, 6},
        {0, 1005},                 {-1, 6},                   {-1000, 1005},            {INT64_MIN, 1005 - 192},
    };
    for (auto [nu, ms] : gevallen) EXPECT_EQ(klok_wachttijd(nu).count(), ms) << nu;
}

// The extreme pairs have ages that do not fit in 64 bits and must not wrap round to the opposite
// answer.
TEST(WachterStil, MoreThanTwentySecondsOnOneMonotonicClock) {
    struct Geval {
        std::int64_t hartslag, nu;
        bool stil;
    } gevallen[] = {
        {1'000, 21'000, false},   // 20,000 ms: still alive
        {1'000, 21'001, true},    // 20,001 ms: gone
        {0, 1'000'000, false},    // never stored: never judged
        {50'000, 10'000, false},  // a heartbeat ahead counts as age 0
        {INT64_MIN, INT64_MAX, true},
        {INT64_MAX, INT64_MIN, false},
    };
    for (const auto& g : gevallen) EXPECT_EQ(wachter_stil(g.hartslag, g.nu), g.stil) << g.hartslag << " " << g.nu;
}
