/*
 * Pins down how a system clock reading becomes the time the program works with: the reading plus
 * an offset held in the context. klok_nu compares each reading with the previous one and, while
 * linked, takes a large jump of the system clock back out of that offset. herstel_klok brings the
 * offset in from a Boek, gemeten_klok_verschil computes a new one from a sync round, and
 * zet_klok_verschil puts it in force. A jump shows only between two readings, so the tests read,
 * move the fake clock and read again.
 */
#include "app/toestand/klok.hpp"

#include <gtest/gtest.h>

#include "tests/app/nep_tijd.hpp"

using namespace zindra::app;
using namespace zindra::app::toestand;
using zindra::app::test::NepTijd;

namespace {

TEST(Klok, JumpsOfTheSystemClock) {
    struct Geval {
        bool gekoppeld;
        std::int64_t sprong;  // how much more the system clock moved than real time
        bool is_sprong;
    };
    const Geval gevallen[] = {
        {true, 2000, false},  {true, -2000, false}, {true, 2001, true},   {true, -2001, true},   {true, 60000, true},
        {false, 2000, false}, {false, -2000, false}, {false, 2001, false}, {false, -2001, false}, {false, 60000, false},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(testing::Message() << "gekoppeld " << g.gekoppeld << ", sprong " << g.sprong);
        NepTijd tijd;
        basis::AppContext ctx(tijd);
        zindra::kern::Boek boek;
        boek.klok = 700;
        if (g.gekoppeld) boek.koppeling = zindra::kern::Koppeling{"v", "a", "t"};
        toestand::herstel_klok(ctx, boek);
        // The stored 700 counts only while linked; without a link herstel_klok leaves the offset
        // at 0, whatever boek.klok holds.
        std::int64_t verschil = g.gekoppeld ? 700 : 0;

        std::int64_t eerste = toestand::klok_nu(ctx);
        EXPECT_EQ(eerste, tijd.wand + verschil);
        // Both clocks advance 1500 here, and the next line moves the wall clock alone. A linked
        // jump of 2001 turns the offset 700 into 700 - 2001 = -1301, so the second reading still
        // lies 1500 after the first. A jump of 2000 is tolerated and shows up in the reading.
        tijd.loop(1500);
        tijd.wand += g.sprong;
        std::int64_t tweede = toestand::klok_nu(ctx);

        bool genomen = g.is_sprong && g.gekoppeld;
        EXPECT_EQ(ctx.klokVersprongen.load(), genomen);
        if (genomen) {
            EXPECT_EQ(tweede, eerste + 1500);  // counting on in real time, no step
            EXPECT_EQ(ctx.klokVerschil.load(), verschil - g.sprong);
        } else {
            EXPECT_EQ(tweede, tijd.wand + verschil);
            EXPECT_EQ(ctx.klokVerschil.load(), verschil);
        }
    }
}

TEST(Klok, FirstReadingAndAnUnreadableMonotonicClockSeeNoJump) {
    NepTijd tijd;
    basis::AppContext ctx(tijd);
    ctx.gekoppeld = true;
    tijd.mono = 0;  // unreadable: no detection, and no reading stored
    toestand::klok_nu(ctx);
    tijd.wand += 100'000;
    EXPECT_EQ(toestand::klok_nu(ctx), tijd.wand);
    tijd.mono = 5'000;
    toestand::klok_nu(ctx);  // first real reading
    tijd.wand += 100'000;
    tijd.mono += 10;
    toestand::klok_nu(ctx);
    EXPECT_TRUE(ctx.klokVersprongen.load());
    // Since the stored reading the wall clock moved 100,000 ms and the monotonic clock 10 ms, so
    // 99,990 comes off an offset of 0.
    EXPECT_EQ(ctx.klokVerschil.load(), -(100'000 - 10));
}

TEST(Klok, ExtremeReadingsSaturate) {
    NepTijd tijd;
    basis::AppContext ctx(tijd);
    ctx.gekoppeld = true;
    ctx.klokVerschil = INT64_MAX;
    tijd.wand = INT64_MAX - 5;
    EXPECT_EQ(toestand::klok_nu(ctx), INT64_MAX);
    tijd.wand = INT64_MIN;
    toestand::klok_nu(ctx);  // a jump of nearly -2^64 must not overflow
    EXPECT_TRUE(ctx.klokVersprongen.load());
}

TEST(Klok, OffsetMeasuredBySyncRound) {
    struct Geval {
        std::int64_t t0, t1, dienst, oud;
        // No value means the round says nothing about the offset, which differs from a measured 0
        // that puts the clock back in step.
        std::optional<std::int64_t> verwacht;
    };
    const std::int64_t t = 1'750'000'000'000;
    // The offset is the service's time minus t0 + (t1 - t0) / 2. In the last row the midpoint is
    // INT64_MAX - 5, and 1 minus that is INT64_MIN + 7; adding t0 and t1 first would overflow.
    const Geval gevallen[] = {
        {t, t + 100, t + 50 + 2001, 0, 2001},      // far enough off: taken
        {t, t + 100, t + 50 + 2000, 0, 0},         // close enough: none
        {t, t + 100, t + 50 - 2001, 0, -2001},
        {t, t + 101, t + 50 + 3000, 0, 3000},      // midpoint rounds toward zero
        {t, t + 100, t + 50 + 999, 5000, 0},       // back in step
        {t, t + 100, t + 50 + 5000 + 1001, 5000, 6001},
        {t, t + 100, t + 50 + 5000 + 1000, 5000, 5000},  // kept
        {t, t + 100, t + 50 + 5000 - 1001, 5000, 3999},
        {t, t + 4000, t + 9000, 0, 7000},          // 4 s round trip still counts
        {t, t + 4001, t + 9000, 0, std::nullopt},  // too slow to tell
        {t, t - 1, t + 9000, 0, std::nullopt},     // the system clock went back
        {t, t + 100, 0, 0, std::nullopt},          // no time from the service
        {INT64_MAX - 10, INT64_MAX, 1, 0, INT64_MIN + 7},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(testing::Message() << g.t0 << " " << g.t1 << " " << g.dienst << " " << g.oud);
        EXPECT_EQ(toestand::gemeten_klok_verschil(g.t0, g.t1, g.dienst, g.oud), g.verwacht);
    }

    NepTijd tijd;
    basis::AppContext ctx(tijd);
    zindra::kern::Boek boek;
    // Both the Boek and the context must get the value: the one is kept, the other is what klok_nu
    // adds, here even without a link.
    toestand::zet_klok_verschil(ctx, boek, -2500);
    EXPECT_EQ(boek.klok, -2500);
    EXPECT_EQ(toestand::klok_nu(ctx), tijd.wand - 2500);
}

TEST(Context, VersionIsSetOnce) {
    basis::AppContext ctx;
    EXPECT_EQ(ctx.app_versie(), "1.0.0");
    ctx.zet_versie("2.3.4");
    ctx.zet_versie("9.9.9");
    EXPECT_EQ(ctx.app_versie(), "2.3.4");
}

}  // namespace
