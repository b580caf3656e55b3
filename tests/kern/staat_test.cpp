/*
 * Checks the rules and arithmetic that other code builds on: when a weekly window is valid, how a
 * short list of moments is kept, and how 64-bit sums saturate and round. The tests share no state.
 */
#include "kern/staat.hpp"

#include <gtest/gtest.h>

#include "kern/reken.hpp"

using namespace zindra::kern;

// A window needs at least one day from 1 to 7 and a length of 15 minutes or more; a day outside
// that range does no harm beside a good one. An end before the start runs past midnight: 14 - 1439
// + 1440 = 15, just long enough.
TEST(Tijdvak, Validity) {
    struct Geval {
        std::set<std::uint8_t> dagen;
        std::int64_t start, eind;
        bool geldig;
    } gevallen[] = {
        {{2}, 1320, 360, true},              // 22:00-06:00 runs past midnight, 480 min
        {{2}, 540, 550, false},              // 10 minutes
        {{2}, 540, 555, true},               // exactly 15
        {{2}, 600, 600, false},              // start equals end
        {{}, 540, 600, false},               // no days
        {{0, 8}, 540, 600, false},           // no day that exists
        {{0, 3}, 540, 600, true},
        {{1}, i64_min, i64_max, false},      // overflows
        {{1}, 0, i64_min, false},
        {{1}, 1439, 14, true},               // 23:59-00:14
    };
    for (const auto& g : gevallen) {
        Tijdvak t{"x", g.dagen, g.start, g.eind};
        EXPECT_EQ(tijdvak_geldig(t), g.geldig) << g.start << "-" << g.eind;
    }
    EXPECT_EQ(tijdvak_lengte({"x", {2}, 1320, 360}), 480);
}

// The list stays sorted whatever the order of arrival. Adding 65 makes nine, so the smallest, 10,
// drops out.
TEST(Stempels, KeepsEightLargestAndIgnoresRepeats) {
    std::vector<Moment> l;
    for (Moment m : {50, 10, 30, 20, 40, 60, 80, 70}) voeg_stempel_toe(l, m);
    EXPECT_EQ(l, (std::vector<Moment>{10, 20, 30, 40, 50, 60, 70, 80}));
    voeg_stempel_toe(l, 30);
    EXPECT_EQ(l.size(), 8u);
    voeg_stempel_toe(l, 65);
    EXPECT_EQ(l, (std::vector<Moment>{20, 30, 40, 50, 60, 65, 70, 80}));
    voeg_stempel_toe(l, 5);  // smaller than all: inserted, then dropped again
    EXPECT_EQ(l.front(), 20);
}

TEST(Reken, Saturates) {
    EXPECT_EQ(plus_sat(i64_max, 1), i64_max);
    EXPECT_EQ(plus_sat(i64_min, -1), i64_min);
    EXPECT_EQ(min_sat(i64_min, 1), i64_min);
    // The true result, 2^63, is one more than i64_max can hold.
    EXPECT_EQ(min_sat(0, i64_min), i64_max);
    EXPECT_EQ(maal_sat(i64_max / 2, 3), i64_max);
    EXPECT_EQ(maal_sat(-(i64_max / 2), 3), i64_min);
    EXPECT_EQ(maal_sat(60, 25), 1500);
}

// C++ division cuts towards zero, so -7 / 2 gives -3 and rounding down must correct it to -4.
// Halves round away from zero: 3.5 to 4, -3.5 to -4.
TEST(Reken, DivisionRounding) {
    struct Geval {
        std::int64_t x, d, omlaag, omhoog, afgerond;
    } gevallen[] = {
        {7, 2, 3, 4, 4},        {-7, 2, -4, -3, -4},   {6, 3, 2, 2, 2},
        {149, 100, 1, 2, 1},    {150, 100, 1, 2, 2},   {-150, 100, -2, -1, -2},
        {-1, 1000, -1, 0, 0},   {i64_min, 1000, i64_min / 1000 - 1, i64_min / 1000, i64_min / 1000 - 1},
        {i64_max, i64_max, 1, 1, 1}, {i64_max - 1, i64_max, 0, 1, 1},
    };
    for (const auto& g : gevallen) {
        EXPECT_EQ(deel_omlaag(g.x, g.d), g.omlaag) << g.x << "/" << g.d;
        EXPECT_EQ(deel_omhoog(g.x, g.d), g.omhoog) << g.x << "/" << g.d;
        EXPECT_EQ(deel_afgerond(g.x, g.d), g.afgerond) << g.x << "/" << g.d;
    }
}
