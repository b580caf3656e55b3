/*
 * Checks the clock thread's timing rules and a single beat, without starting the thread. The wait
 * and silence rules are pure functions tried on boundary values. The fixture joins a fake time,
 * shared state, a counting saver and a fake shell into one environment, so klok_slag can be called
 * by hand and its effects read from counters, shell actions and the log.
 */
#include "tests/steun/log_opname.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/proces/klokdraad.hpp"
#include "app/basis/log.hpp"
#include "tests/steun/nepschil.hpp"
#include "app/integratie/vensters.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/app/nep_tijd.hpp"

using namespace zindra::app;
using namespace zindra::app::toestand;
using namespace zindra::app::integratie;
using namespace zindra::app::proces;

// The wait is 1005 minus the milliseconds into the current second: 6 ms in gives 999. That
// remainder must be floored for times before 1970: -1 is 999 ms into its second and waits 6, where
// C++'s % would give -1 and so 1006. INT64_MIN ends in 808, which floors to 192.
TEST(KlokWachttijd, WakesFiveMillisecondsAfterTheNextSecond) {
    std::pair<std::int64_t, std::int64_t> gevallen[] = {
        {1'700'000'000'000, 1005}, {1'700'000'000'005, 1000}, {1'700'000'000'006, 999}, {1'700'000'000'999, 6},
        {0, 1005},                 {-1, 6},                   {-1000, 1005},            {INT64_MIN, 1005 - 192},
    };
    for (auto [nu, ms] : gevallen) EXPECT_EQ(klok_wachttijd(nu).count(), ms) << nu;
}

// In the last two rows the difference between the times does not fit in 64 signed bits, so a plain
// subtraction would overflow.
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

namespace {

// Counts before it throws, so a failed save is counted as well.
struct Tel final : Vastlegger {
    int keer = 0;
    bool gooi = false;
    void leg_vast(toestand::Toestand&, zindra::kern::Moment) override {
        ++keer;
        if (gooi) throw std::runtime_error("schijf weg");
    }
};

// Members are built in the order declared: omgeving stays below g and schil, and g below ctx and
// tel.
struct KlokSlagTest : testing::Test {
    test::NepTijd tijd;
    basis::AppContext ctx{tijd};
    Tel tel;
    toestand::Gedeeld g{toestand::Toestand{}, ctx, tel};
    zindra::schil::NepSchil schil;
    int gewekt = 0, wachters = 0;
    bool stil = false;
    KlokOmgeving omgeving{schil, g, nullptr, [this] { ++gewekt; }, [this] { return stil; }, [this] { ++wachters; }};
};

std::vector<std::string> voortgang(const zindra::schil::NepSchil& s) {
    std::vector<std::string> uit;
    for (auto& h : s.handelingen())
        if (h.starts_with("voortgang")) uit.push_back(h);
    return uit;
}

}  // namespace

TEST_F(KlokSlagTest, TicksReportsJumpsAndTouchesProgressOnlyOnChange) {
    ASSERT_TRUE(bouw_hoofdvenster(schil, false));
    auto nu = tijd.wand.load();
    g.zonder_vastleggen([&](toestand::Toestand& t) {
        // 60,000 ms of a 1,500,000 ms round have passed, which is the 4 percent expected below.
        // The second beat finds the same percentage and sends the shell nothing.
        t.werkstaat.staat.phase = zindra::kern::Fase::Burning;
        t.werkstaat.staat.roundStartedAt = nu - 60'000;
        t.werkstaat.staat.roundEndsAt = nu + 1'440'000;
    });
    klok_slag(omgeving);
    klok_slag(omgeving);
    EXPECT_EQ(tel.keer, 2);
    EXPECT_EQ(voortgang(schil), std::vector<std::string>{"voortgang hoofd 4"});
    ctx.klokVersprongen = true;
    // Brings the time exactly to roundEndsAt, where the progress is taken off the window.
    tijd.loop(1'440'000);
    klok_slag(omgeving);
    EXPECT_EQ(gewekt, 1);
    EXPECT_EQ(voortgang(schil), (std::vector<std::string>{"voortgang hoofd 4", "voortgang hoofd geen"}));
}

TEST_F(KlokSlagTest, APanicEndsOnlyItsPartAndTheGuardIsRestartedWhenSilent) {
    LogOpname opname;
    tel.gooi = true;
    stil = true;
    klok_slag(omgeving);
    EXPECT_TRUE(opname.bevat("klok: deze slag is afgebroken; de lus loopt door"));
    EXPECT_TRUE(opname.bevat("de wachter gaf geen teken van leven meer; er start een nieuwe"));
    EXPECT_EQ(wachters, 1);  // the part "bewaking" still ran
    tel.gooi = false;
    stil = false;
    klok_slag(omgeving);
    // One save that threw and one that went through.
    EXPECT_EQ(tel.keer, 2);
    EXPECT_EQ(wachters, 1);
}
