#include "app/toestand/gedeeld.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <stop_token>
#include <thread>
#include <vector>

#include "tests/app/nep_tijd.hpp"

using namespace zindra::app;
using namespace zindra::app::toestand;
using namespace zindra::kern;
using zindra::app::test::NepTijd;

namespace {

// Records what every commit saw.
struct Opname final : Vastlegger {
    struct Vastgelegd {
        Moment nu;
        std::int64_t streak;
        bool gekoppeld;
        std::int64_t klokVerschil;
        Fase fase;
    };
    basis::AppContext* ctx = nullptr;
    std::vector<Vastgelegd> lijst;
    void leg_vast(toestand::Toestand& t, Moment nu) override {
        lijst.push_back({nu, t.werkstaat.staat.streak, t.werkstaat.gekoppeld, ctx->klokVerschil.load(),
                         t.werkstaat.staat.phase});
    }
};

struct GedeeldTest : testing::Test {
    NepTijd tijd;
    basis::AppContext ctx{tijd};
    Opname opname;
    toestand::Gedeeld g{toestand::Toestand{}, ctx, opname};
    GedeeldTest() { opname.ctx = &ctx; }
};

TEST_F(GedeeldTest, ConcurrentChangesAreAppliedOneAfterTheOther) {
    constexpr int per_draad = 2000;
    auto werk = [&] {
        for (int i = 0; i < per_draad; ++i)
            g.verander([](toestand::Toestand& t, Moment) { t.werkstaat.staat.streak += 1; });
    };
    std::thread a(werk), b(werk);
    a.join();
    b.join();
    ASSERT_EQ(opname.lijst.size(), 2u * per_draad);
    // Every commit saw the state its own whole change left, never a mixture.
    for (std::size_t i = 0; i < opname.lijst.size(); ++i) EXPECT_EQ(opname.lijst[i].streak, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(g.lees([](const toestand::Toestand& t) { return t.werkstaat.staat.streak; }), 2 * per_draad);
}

TEST_F(GedeeldTest, AChangeThatThrowsLeavesTheStateUsable) {
    EXPECT_THROW(g.verander([](toestand::Toestand& t, Moment) {
        t.werkstaat.staat.streak = 5;
        throw std::runtime_error("kapot");
    }),
                 std::runtime_error);
    EXPECT_TRUE(opname.lijst.empty());  // no tick or commit after the throw
    // The lock was released and the next change proceeds from the state as left.
    int r = g.verander([](toestand::Toestand& t, Moment) { return static_cast<int>(++t.werkstaat.staat.streak); });
    EXPECT_EQ(r, 6);
    ASSERT_EQ(opname.lijst.size(), 1u);

    EXPECT_EQ(g.lees([](const toestand::Toestand& t) { return t.werkstaat.staat.streak; }), 6);
}

TEST_F(GedeeldTest, TheRoadRefreshesTheLinkFlagThenTicksThenCommits) {
    ctx.klokVerschil = 700;
    g.verander([](toestand::Toestand& t, Moment) { t.boek.koppeling = Koppeling{"v", "a", "t"}; });
    EXPECT_TRUE(opname.lijst.back().gekoppeld);
    EXPECT_TRUE(ctx.gekoppeld.load());
    EXPECT_EQ(opname.lijst.back().klokVerschil, 700);

    g.verander([](toestand::Toestand& t, Moment) { t.boek.koppeling.reset(); });
    EXPECT_FALSE(opname.lijst.back().gekoppeld);
    EXPECT_FALSE(ctx.gekoppeld.load());
    EXPECT_EQ(opname.lijst.back().klokVerschil, 0);  // already 0 when the commit runs

    // One moment for the operation, the tick and the commit.
    Moment gezien = 0;
    g.verander([&](toestand::Toestand& t, Moment nu) {
        gezien = nu;
        t.werkstaat.staat.phase = Fase::Burning;
        t.werkstaat.staat.roundEndsAt = nu;  // due now: the tick of this pass ends it
    });
    EXPECT_EQ(gezien, tijd.wand.load());
    EXPECT_EQ(opname.lijst.back().nu, gezien);
    EXPECT_EQ(opname.lijst.back().fase, Fase::AwaitingHearth);
}

// The wait compares change counts under the lock, so a change made between
// reading the count and waiting is not missed; a tick that finds nothing due
// is no change, and a stop ends the wait.
TEST_F(GedeeldTest, AWaitForAChangeMissesNoneAndEndsWithAStop) {
    using namespace std::chrono_literals;
    auto teller = [&] { return g.lees([](const toestand::Toestand& t) { return t.wijziging; }); };
    std::stop_source stop;
    g.tik();  // the first pass may find something due
    auto gezien = teller();
    g.tik();
    EXPECT_FALSE(g.wacht_op_wijziging(gezien, stop.get_token(), 1ms));
    g.zonder_vastleggen([](toestand::Toestand& t) { t.slotPoort = 4100; });
    EXPECT_TRUE(g.wacht_op_wijziging(gezien, stop.get_token(), 1h));

    gezien = teller();
    std::thread ander([&] { g.verander([](toestand::Toestand& t, Moment) { t.werkstaat.staat.streak = 3; }); });
    EXPECT_TRUE(g.wacht_op_wijziging(gezien, stop.get_token(), 1h));
    ander.join();

    gezien = teller();
    std::thread stopper([&] { stop.request_stop(); });
    EXPECT_FALSE(g.wacht_op_wijziging(gezien, stop.get_token(), 1h));
    stopper.join();
}

TEST(WaaromVast, ReasonsInOrder) {
    Werkstaat ws;
    ws.tijdzone = Tijdzone::vast(0);
    const Moment nu = 1'750'000'000'000;
    EXPECT_EQ(toestand::waarom_vast(ws, nu), toestand::WaaromVast::Niets);
    ws.staat.phase = Fase::Burning;
    ws.staat.roundEndsAt = nu + 1;
    EXPECT_EQ(toestand::waarom_vast(ws, nu), toestand::WaaromVast::Ronde);
    ws.staat.roundEndsAt = nu;  // the very moment the round ends
    EXPECT_EQ(toestand::waarom_vast(ws, nu), toestand::WaaromVast::Niets);
    ws.staat.config.slotModus = SlotModus::Schema;
    ws.staat.config.uitweg = Uitweg::Kluis;
    EXPECT_EQ(toestand::waarom_vast(ws, nu), toestand::WaaromVast::Kluis);
    ws.staat.roundEndsAt = nu + 1;
    EXPECT_EQ(toestand::waarom_vast(ws, nu), toestand::WaaromVast::Ronde);
}

TEST_F(GedeeldTest, Wrappers) {
    // Forgetting browsers that are not listed commits nothing.
    g.zonder_vastleggen([](toestand::Toestand& t) { t.toestemmingNodig = {{"org.a", "A"}, {"org.b", "B"}}; });
    toestand::vergeet_browsers(g, {"org.x", "ORG.A"});
    EXPECT_TRUE(opname.lijst.empty());
    vergeet_browsers(g, {"org.a", "org.x"});
    EXPECT_EQ(opname.lijst.size(), 1u);
    EXPECT_EQ(g.lees([](const toestand::Toestand& t) { return t.toestemmingNodig.size(); }), 1u);

    // While an update installs, lighting changes nothing but still commits.
    g.zonder_vastleggen([](toestand::Toestand& t) { t.bijwerken.stand = toestand::BijwerkStand::Installeren; });
    toestand::ontsteek_nu(g);
    EXPECT_EQ(opname.lijst.size(), 2u);
    EXPECT_EQ(opname.lijst.back().fase, Fase::AtHearth);
    g.zonder_vastleggen([](toestand::Toestand& t) {
        t.bijwerken.stand = toestand::BijwerkStand::Onbekend;
        t.werkstaat.staat.knownRoles = {"haard"};
        t.werkstaat.staat.config.strictChips = true;
    });
    ontsteek_nu(g);
    EXPECT_EQ(opname.lijst.back().fase, Fase::AtHearth);
    g.zonder_vastleggen([](toestand::Toestand& t) { t.werkstaat.staat.config.strictChips = false; });
    ontsteek_nu(g);
    EXPECT_EQ(opname.lijst.back().fase, Fase::Burning);

    // A pending join request survives while the vault is open.
    g.zonder_vastleggen([](toestand::Toestand& t) { t.verzoek = toestand::Antwoord{"ABCD1234", "geheim", 5}; });
    EXPECT_FALSE(toestand::annuleer_verzoek_bij_kluis(g));
    EXPECT_TRUE(g.lees([](const toestand::Toestand& t) { return t.verzoek.has_value(); }));
    g.zonder_vastleggen([](toestand::Toestand& t) {
        t.werkstaat.staat = Staat{};
        t.werkstaat.staat.config.slotModus = SlotModus::Schema;
        t.werkstaat.staat.config.uitweg = Uitweg::Kluis;
    });
    EXPECT_TRUE(toestand::annuleer_verzoek_bij_kluis(g));
    EXPECT_FALSE(g.lees([](const toestand::Toestand& t) { return t.verzoek.has_value(); }));

    toestand::zet_live_stand(g, true);
    EXPECT_TRUE(g.lees([](const toestand::Toestand& t) { return t.liveVerbonden; }));
}

}  // namespace
