/*
 * Tests the clock that adds a stored offset to the system time and notices when the system clock
 * is moved. klok_nu compares how far the system and monotonic clocks went since its last reading,
 * so each test takes a first reading, moves NepTijd by hand and reads again. The offset, the last
 * reading and the jump flag live in AppContext.
 */
#include "app/klok.hpp"

#include <gtest/gtest.h>

#include "nep_tijd.hpp"

using namespace zindra::app;
using zindra::app::test::NepTijd;

namespace {

TEST(Klok, JumpsOfTheSystemClock) {
    struct Geval {
        bool gekoppeld;
        std::int64_t sprong;  // how much more the system clock moved than real time
        bool is_sprong;
    };
    // A difference of exactly 2000 ms is still tolerated and 2001 is a jump, in both directions.
    // Without a link no size counts as one.
    const Geval gevallen[] = {
        {true, 2000, false},  {true, -2000, false}, {true, 2001, true},   {true, -2001, true},   {true, 60000, true},
        {false, 2000, false}, {false, -2000, false}, {false, 2001, false}, {false, -2001, false}, {false, 60000, false},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(testing::Message() << "gekoppeld " << g.gekoppeld << ", sprong " << g.sprong);
        NepTijd tijd;
        AppContext ctx(tijd);
        zindra::kern::Boek boek;
        boek.klok = 700;
        if (g.gekoppeld) boek.koppeling = zindra::kern::Koppeling{"v", "a", "t"};
        herstel_klok(ctx, boek);
        // The offset stored in the book is taken over only when the book is linked.
        std::int64_t verschil = g.gekoppeld ? 700 : 0;

        std::int64_t eerste = klok_nu(ctx);
        EXPECT_EQ(eerste, tijd.wand + verschil);
        tijd.loop(1500);
        tijd.wand += g.sprong;
        std::int64_t tweede = klok_nu(ctx);

        bool genomen = g.is_sprong && g.gekoppeld;
        EXPECT_EQ(ctx.klokVersprongen.load(), genomen);
        if (genomen) {
            EXPECT_EQ(tweede, eerste + 1500);  // counting on in real time, no step
            // The offset takes up the jump. With an offset of 700 and a jump of 60,000 it becomes
            // -59,300, so the time read goes on by just the 1500 ms that really passed.
            EXPECT_EQ(ctx.klokVerschil.load(), verschil - g.sprong);
        } else {
            EXPECT_EQ(tweede, tijd.wand + verschil);
            EXPECT_EQ(ctx.klokVerschil.load(), verschil);
        }
    }
}

TEST(Klok, FirstReadingAndAnUnreadableMonotonicClockSeeNoJump) {
    NepTijd tijd;
    AppContext ctx(tijd);
    ctx.gekoppeld = true;
    tijd.mono = 0;  // unreadable: no detection, and no reading stored
    klok_nu(ctx);
    tijd.wand += 100'000;
    EXPECT_EQ(klok_nu(ctx), tijd.wand);
    tijd.mono = 5'000;
    // Had the zero been kept as a reading, this call would see 5,000 ms pass with the system clock
    // standing still, and would take that for a jump back.
    klok_nu(ctx);  // first real reading
    tijd.wand += 100'000;
    tijd.mono += 10;
    klok_nu(ctx);
    EXPECT_TRUE(ctx.klokVersprongen.load());
    // The system clock moved 100,000 ms while 10 ms really passed, so the offset drops by 99,990.
    EXPECT_EQ(ctx.klokVerschil.load(), -(100'000 - 10));
}

TEST(Klok, ExtremeReadingsSaturate) {
    NepTijd tijd;
    AppContext ctx(tijd);
    ctx.gekoppeld = true;
    ctx.klokVerschil = INT64_MAX;
    tijd.wand = INT64_MAX - 5;
    // The sum of the time and the offset stops at the largest value instead of wrapping to a
    // negative time.
    EXPECT_EQ(klok_nu(ctx), INT64_MAX);
    tijd.wand = INT64_MIN;
    klok_nu(ctx);  // a jump of nearly -2^64 must not overflow
    EXPECT_TRUE(ctx.klokVersprongen.load());
}

TEST(Context, VersionIsSetOnce) {
    AppContext ctx;
    EXPECT_EQ(ctx.app_versie(), "1.0.0");
    ctx.zet_versie("2.3.4");
    ctx.zet_versie("9.9.9");
    EXPECT_EQ(ctx.app_versie(), "2.3.4");
}

}  // namespace
