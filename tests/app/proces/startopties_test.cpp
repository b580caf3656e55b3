/*
 * Checks how command-line arguments become a role, restart values, a log folder and start options.
 * The parsing tests feed argument lists straight to the functions and compare the results,
 * malformed input included. The last test follows one StartOpties object from parsing through a
 * move to release, watching the process-wide counter behind voorgrond_pauze(). That counter
 * outlives each object, so every hold taken has to be given back before the next check.
 */
#include "app/proces/startopties.hpp"
#include "app/integratie/voorgrond.hpp"

#include <gtest/gtest.h>

using namespace zindra::app;
using namespace zindra::app::integratie;
using namespace zindra::app::proces;
using Args = std::vector<std::string>;

// An option has to match in full: "--waakhond=1" and "--WAAKHOND" both leave the role at App. In
// these rows zichtbaar is true only beside Aflossing; "--zichtbaar" alone gives App and false.
TEST(KiesRol, RoleOptionsCountWhereverTheyStand) {
    struct Geval {
        Args args;
        Rol rol;
        bool zichtbaar;
    } gevallen[] = {
        {{"/usr/bin/zindra"}, Rol::App, false},
        {{"zindra", "--waakhond"}, Rol::Waakhond, false},
        {{"zindra", "--waakhond", "--aflossing"}, Rol::Aflossing, false},
        {{"zindra", "--zichtbaar", "--aflossing"}, Rol::Aflossing, true},
        {{"zindra", "--zichtbaar"}, Rol::App, false},
        {{"--waakhond"}, Rol::Waakhond, false},  // the program path counts too
        {{"zindra", "--waakhond=1"}, Rol::App, false},
        {{"zindra", "--reserve", "--grenzen=1:2"}, Rol::Reserve, false},
        {{"zindra", "--reserve", "--waakhond"}, Rol::Waakhond, false},
        {{"zindra", "--WAAKHOND"}, Rol::App, false},
    };
    for (const auto& g : gevallen) {
        auto k = kies_rol(g.args);
        // back() needs at least one argument, so a row with an empty list can't be added here.
        EXPECT_EQ(k.rol, g.rol) << g.args.back();
        EXPECT_EQ(k.zichtbaar, g.zichtbaar) << g.args.back();
    }
}

TEST(LeesHerstart, OnlyAWellFormedFirstValueCounts) {
    struct Geval {
        Args args;
        std::uint32_t teller;
        std::int64_t tijd;
    } gevallen[] = {
        {{"z", "--herstart=3:1700000000000"}, 3, 1700000000000},
        {{"z", "--herstart=+3:-5"}, 3, -5},
        {{"z", "--herstart=4294967295:+9223372036854775807"}, 4294967295u, INT64_MAX},
        {{"z", "--herstart=0:-9223372036854775808"}, 0, INT64_MIN},
        {{"z", "--herstart=3"}, 0, 0},
        {{"z", "--herstart=:5"}, 0, 0},
        {{"z", "--herstart=3:"}, 0, 0},
        {{"z", "--herstart=-1:5"}, 0, 0},
        {{"z", "--herstart=4294967296:5"}, 0, 0},
        {{"z", "--herstart=3:9223372036854775808"}, 0, 0},
        {{"z", "--herstart=3:1:2"}, 0, 0},
        {{"z", "--herstart=3: 5"}, 0, 0},
        {{"z", "--herstart=++3:5"}, 0, 0},
        {{"z", "--herstart=3:+-5"}, 0, 0},
        {{"z", "--herstart=0x3:5"}, 0, 0},
        {{"z", "--herstart=x:5", "--herstart=3:5"}, 0, 0},  // a bad first hides a good later one
        {{"z", "--herstart=2:7", "--herstart=3:5"}, 2, 7},
        {{"z"}, 0, 0},
    };
    for (const auto& g : gevallen) {
        // Parsing is all or nothing: "3:" gives 0 and 0, not teller 3, and 4294967296, one past
        // the 32-bit top, is refused rather than wrapped to 0 with tijd 5.
        auto h = lees_herstart(g.args);
        EXPECT_EQ(h.teller, g.teller) << g.args[1];
        EXPECT_EQ(h.tijd, g.tijd) << g.args[1];
    }
    // The struct takes tijd first, the text puts teller first: {-5, 3} becomes "3:-5".
    EXPECT_EQ(herstart_optie({-5, 3}), "--herstart=3:-5");
    EXPECT_EQ(lees_herstart(Args{herstart_optie({1700000000000, 7})}), (Herstart{1700000000000, 7}));
}

TEST(LeesLogmap, TakesTheFirstValueVerbatim) {
    EXPECT_EQ(lees_logmap(Args{"z", "--logboek=/a b/c", "--logboek=/d"}), "/a b/c");
    // Present but empty differs from absent: this yields an empty string, the form without "="
    // yields no value.
    EXPECT_EQ(lees_logmap(Args{"z", "--logboek="}), "");
    EXPECT_EQ(lees_logmap(Args{"z", "--logboek"}), std::nullopt);
}

TEST(StartOpties, AHiddenStartHoldsActivationUntilReleasedExactlyOnce) {
    // A hold left over from earlier would shift every count below, so the test stops here.
    ASSERT_EQ(voorgrond_pauze().load(), 0);
    {
        auto o = StartOpties::uit_args(Args{"z", "--verborgen", "--herstart=2:99"});
        EXPECT_TRUE(o.verborgen);
        EXPECT_EQ(o.herstart_teller, 2u);
        EXPECT_EQ(o.herstart_tijd, 99);
        EXPECT_FALSE(o.profiel);
        EXPECT_FALSE(activeren_toegestaan());
        // The move carries the hold along: the count stays 1, neither doubled nor dropped.
        StartOpties verplaatst = std::move(o);  // handed to start-up
        EXPECT_EQ(voorgrond_pauze().load(), 1);
        verplaatst.laat_voorgrond_los();  // the end of start-up
        EXPECT_TRUE(activeren_toegestaan());
        // A second release must do nothing, or the count would fall to -1.
        verplaatst.laat_voorgrond_los();
        EXPECT_EQ(voorgrond_pauze().load(), 0);
    }
    // Both the moved-from and the released object are destroyed by now, and neither may release
    // again.
    EXPECT_EQ(voorgrond_pauze().load(), 0);
    {
        // A start-up that failed drops its options unused: the hold goes with them.
        auto o = StartOpties::uit_args(Args{"z", "--verborgen"});
        EXPECT_EQ(voorgrond_pauze().load(), 1);
    }
    EXPECT_EQ(voorgrond_pauze().load(), 0);
    auto zichtbaar = StartOpties::uit_args(Args{"z"});
    EXPECT_FALSE(zichtbaar.houdt_voorgrond());
    EXPECT_TRUE(activeren_toegestaan());
}
