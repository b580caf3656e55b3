// The live channel against the fake service: connecting with the token,
// waking the sync on a newer version, the close codes, reconnecting, pings.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/sync/sync_live.hpp"
#include "tests/app/sync/sync_opstelling.hpp"

namespace zindra::app::test {
namespace {

using namespace zindra::app::sync;

TEST(LiveAdres, TheLeadingHttpBecomesWs) {
    EXPECT_EQ(live_adres("https://sync.zindra.nl"), "wss://sync.zindra.nl/v1/live");
    EXPECT_EQ(live_adres("http://127.0.0.1:8080"), "ws://127.0.0.1:8080/v1/live");
    EXPECT_EQ(live_adres("https://http.voorbeeld.nl/http"), "wss://http.voorbeeld.nl/http/v1/live");
}

TEST(LiveBericht, OnlyANewerVersionWakesTheSync) {
    struct Geval {
        const char* tekst;
        std::int64_t versie;
        bool wekt;
    };
    for (auto g : {Geval{R"({"t":"nieuw","versie":7})", 6, true}, Geval{R"({"t":"nieuw","versie":7,"x":1})", 6, true},
                   Geval{R"({"t":"nieuw","versie":7})", 7, false}, Geval{R"({"t":"nieuw","versie":7.0})", 6, false},
                   Geval{R"({"t":"nieuw","versie":"7"})", 6, false}, Geval{R"({"t":"nieuw"})", 6, false},
                   Geval{R"({"t":"Nieuw","versie":7})", 6, false}, Geval{R"({"t":"nieuw","versie":-1})", -2, true},
                   Geval{R"({"t":"nieuw","versie":18446744073709551615})", 6, false}, Geval{"pong", 0, false},
                   Geval{"[1]", 0, false}})
        EXPECT_EQ(wekt_sync(g.tekst, g.versie), g.wekt) << g.tekst;
}

struct LiveTest : ::testing::Test {
    proef::NepDienst dienst;
    NepSlaap slaap;
    std::unique_ptr<Toestel> t;
    proef::NepDienst::Link link = dienst.maak_vuur("Werkplek");

    void SetUp() override { maak({}); }
    void maak(SyncTijden tijden) {
        slaap.echt = Duur(20);
        NetOpties o;
        o.slaper = slaap.slaper();
        o.tijden = tijden;
        t = std::make_unique<Toestel>(dienst.basis(), std::move(o));
        bewaar_koppeling(*t->net, als_link(link), KoppelModus::Gemaakt);
        t->voer(t->net->wek.wacht());  // the wake of the link itself
        t->start(live_lus(t->net));
    }
    bool live() { return t->toestand().liveVerbonden; }
    std::size_t pogingen() { return dienst.verzoeken_naar("/v1/live").size(); }
    // Attempts with `token` only: a device that went before may have tried too.
    std::size_t pogingen_met(const std::string& token) {
        auto v = dienst.verzoeken_naar("/v1/live");
        return static_cast<std::size_t>(std::count_if(v.begin(), v.end(), [&](auto& r) { return r.token == token; }));
    }
    // True when the sync task was woken within the time.
    bool gewekt(Duur max = Duur(2000)) {
        return t->voer([](std::shared_ptr<Net> n, Duur m) -> asio::awaitable<bool> {
            using namespace asio::experimental::awaitable_operators;
            asio::steady_timer klok(co_await asio::this_coro::executor, m);
            auto r = co_await (n->wek.wacht() || klok.async_wait(asio::use_awaitable));
            co_return r.index() == 0;
        }(t->net, max));
    }
};

TEST_F(LiveTest, ConnectsWithTheTokenAndWakesTheSyncForANewerVersion) {
    ASSERT_TRUE(wacht_tot([&] { return live() && dienst.live_sessies() == 1; }));
    auto v = dienst.verzoeken_naar("/v1/live");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].token, link.token);
    EXPECT_EQ(v[0].agent, "");  // no header of our own but the token

    t->app.zet([](toestand::Toestand& s, kern::Moment) { s.boek.versie = 7; });
    dienst.duw_live(link.token, R"({"t":"nieuw","versie":7})");
    EXPECT_FALSE(gewekt(Duur(200)));
    dienst.duw_live(link.token, R"({"t":"nieuw","versie":8})");
    EXPECT_TRUE(gewekt());
}

TEST_F(LiveTest, RemovedFromOrDeletedGroupUnlinks) {
    ASSERT_TRUE(wacht_tot([&] { return dienst.live_sessies() == 1; }));
    dienst.sluit_live(link.token, 4001);
    ASSERT_TRUE(wacht_tot([&] { return !t->toestand().boek.koppeling; }));
    EXPECT_FALSE(live());
    auto b = t->berichten();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0], R"({"tekst":"Dit apparaat is uit je vuur gehaald. Je voortgang hier blijft staan.","stijl":"waarschuwing"})");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(pogingen(), 1u);  // unlinked: it rests
}

TEST_F(LiveTest, ACloseUnderAnOlderTokenLeavesTheNewLink) {
    ASSERT_TRUE(wacht_tot([&] { return dienst.live_sessies() == 1; }));
    auto tweede = dienst.maak_vuur("Elders");
    // Linked anew while the old session still runs, then the old one is closed.
    t->app.zet([&](toestand::Toestand& s, kern::Moment) { s.boek.koppeling = kern::Koppeling{tweede.vuur, tweede.apparaat, tweede.token}; });
    dienst.sluit_live(link.token, 4002);
    ASSERT_TRUE(wacht_tot([&] { return pogingen() >= 2; }));
    EXPECT_EQ(t->toestand().boek.koppeling->token, tweede.token);
    EXPECT_TRUE(t->berichten().empty());
}

TEST_F(LiveTest, ReconnectsAfterALostConnection) {
    ASSERT_TRUE(wacht_tot([&] { return dienst.live_sessies() == 1; }));
    dienst.sluit_live(link.token, 1000);
    ASSERT_TRUE(wacht_tot([&] { return pogingen() == 2 && dienst.live_sessies() == 1 && live(); }));
    // A short session counts as a failure: the wait was the backoff of one.
    auto geslapen = slaap.lijst();
    ASSERT_FALSE(geslapen.empty());
    EXPECT_TRUE(geslapen.back() >= Duur(1500) && geslapen.back() <= Duur(2500));
}

TEST_F(LiveTest, UnlinkingEndsTheSession) {
    ASSERT_TRUE(wacht_tot([&] { return live(); }));
    t->app.zet([](toestand::Toestand& s, kern::Moment) { maak_ontkoppeld(s); });
    deel_token(*t->net);
    ASSERT_TRUE(wacht_tot([&] { return !live() && dienst.live_sessies() == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(pogingen(), 1u);
}

TEST_F(LiveTest, WithoutAPongTheSessionIsLost) {
    t.reset();
    // A link of its own: the device of SetUp may have connected before it went.
    link = dienst.maak_vuur("Snel");
    SyncTijden snel;
    snel.ping = Duur(60);
    // Wide enough that a loaded machine still answers in time; a lost pong
    // still ends the session well within the wait below.
    snel.pong = Duur(1000);
    dienst.beantwoordPing = true;
    maak(snel);
    ASSERT_TRUE(wacht_tot([&] { return dienst.live_sessies() == 1 && pogingen_met(link.token) == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(pogingen_met(link.token), 1u);  // answered pings keep it open

    dienst.beantwoordPing = false;
    ASSERT_TRUE(wacht_tot([&] { return pogingen_met(link.token) >= 2; }));
}

}  // namespace
}  // namespace zindra::app::test
