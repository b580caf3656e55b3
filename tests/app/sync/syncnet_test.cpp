// The sync client's base: addresses, the sorting of answers, the user texts,
// the backoff, the link record, storing and dropping a link and the token
// channel.
#include <gtest/gtest.h>

#include "tests/app/sync/sync_opstelling.hpp"

namespace zindra::app::test {
namespace {

using namespace zindra::app::sync;

using kern::Json;

TEST(SyncAdres, BaseIsCleanedAndOnlyHttpsOrLoopbackHttpCounts) {
    // Blanks and line ends around the address go, and so do the closing slashes, two of them here,
    // so that a path put behind the base does not double the slash.
    EXPECT_EQ(schoon_basis(" https://sync.zindra.nl//\n"), "https://sync.zindra.nl");
    EXPECT_EQ(schoon_basis("https://sync.zindra.nl/"), "https://sync.zindra.nl");

    struct Geval {
        const char* in;
        bool goed;
    };
    for (auto g : {Geval{"https://sync.voorbeeld.nl", true}, Geval{"http://127.0.0.1:8080/", true},
                   Geval{"http://localhost:8080", false}, Geval{"http://sync.voorbeeld.nl", false},
                   Geval{"ftp://127.0.0.1", false}, Geval{"https://", false}, Geval{"https://a:99999", false},
                   Geval{"https://user@host", false}, Geval{"https://@host", false},
                   Geval{"HTTPS://Sync.Voorbeeld.nl", true}, Geval{"https://sync.voorbeeld.nl/?", false},
                   Geval{"https://sync.voorbeeld.nl#f", false}, Geval{"https://sync voorbeeld.nl", false},
                   Geval{"https://sync.voorbeeld.nl/a\tb", false}, Geval{"https://sync.voorbeeld.nl/a\r\nX: y", false},
                   Geval{"https://b\xc3\xbc" "cher.nl", false}, Geval{"https://[::1", false}, Geval{"https://a:-1", false}})
        EXPECT_EQ(toegestane_basis(g.in).has_value(), g.goed) << g.in;

    // The brackets belong to the notation and not to the host, so host comes without them; the
    // port stays text and the path loses its closing slash.
    auto a = ontleed_adres("https://[::1]:8443/pre/");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->host, "::1");
    EXPECT_EQ(a->poort, "8443");
    EXPECT_EQ(a->pad, "/pre");
    EXPECT_EQ(ontleed_adres("http://127.0.0.1")->poort, "80");
}

// deel_in turns the outcome of a request into parsed JSON or a SyncFout. A failed transport, a 503
// and a 204 whose body is no JSON share the fault verbinding, while 409 and 302 keep their number
// for the caller.
TEST(SyncAntwoord, RepliesAreSortedAsEveryRequestAndEachFailureHasItsText) {
    using A = std::expected<HttpAntwoord, HttpMislukt>;
    auto v = SyncFout::verbinding();
    EXPECT_EQ(deel_in(A(std::unexpected(HttpMislukt{"weg"}))).error(), v);
    EXPECT_EQ(deel_in(A(HttpAntwoord{200, ""})).error(), v);
    EXPECT_EQ(deel_in(A(HttpAntwoord{204, "<html>"})).error(), v);
    EXPECT_EQ(deel_in(A(HttpAntwoord{503, ""})).error(), v);
    EXPECT_EQ(deel_in(A(HttpAntwoord{409, ""})).error(), SyncFout::met_status(409));
    EXPECT_EQ(deel_in(A(HttpAntwoord{302, ""})).error(), SyncFout::met_status(302));  // never followed
    EXPECT_EQ(*deel_in(A(HttpAntwoord{200, "{\"a\":1}"})), *kern::json_lees("{\"a\":1}"));

    // 401 and 410 share one text, and a status without a text of its own, such as 409, falls back
    // to a sentence that names the number.
    EXPECT_EQ(fout_tekst(v), "Geen verbinding. Probeer het zo nog eens.");
    EXPECT_EQ(fout_tekst(SyncFout::met_status(401)), "Dit apparaat hoort niet meer bij het vuur.");
    EXPECT_EQ(fout_tekst(SyncFout::met_status(410)), "Dit apparaat hoort niet meer bij het vuur.");
    EXPECT_EQ(fout_tekst(SyncFout::met_status(404)), "Die code klopt niet of is verlopen.");
    EXPECT_EQ(fout_tekst(SyncFout::met_status(429)), "Even rustig aan. Probeer het over een minuut opnieuw.");
    EXPECT_EQ(fout_tekst(SyncFout::met_status(409)), "Dat lukte niet (fout 409).");
    EXPECT_EQ(fout_debug(SyncFout::met_status(409)), "Status(409)");
    EXPECT_EQ(fout_debug(v), "Verbinding");
}

TEST(SyncWachttijd, BackoffGrowsToAMinuteWithSpread) {
    using namespace std::chrono_literals;
    struct Geval {
        std::uint32_t n;
        Duur min, max;
    };
    // The middle of the range doubles from one second and stops at 60, with a quarter either way:
    // n = 1 gives 2 s, so 1.5 to 2.5 s; n = 5 gives 32 s, so 24 to 40 s; n = 6 would give 64 s but
    // is held at 60, so 45 to 75 s. With n = 40 the doubling must not overflow.
    for (auto g : {Geval{0, 750ms, 1250ms}, Geval{1, 1500ms, 2500ms}, Geval{5, 24s, 40s}, Geval{6, 45s, 75s},
                   Geval{40, 45s, 75s}}) {
        // The second argument picks the place in the spread: 0 gives the lower edge exactly and
        // 9999 ends within 10 ms of the upper one.
        EXPECT_EQ(wachttijd(g.n, 0), g.min) << g.n;
        EXPECT_LE(wachttijd(g.n, 9999), g.max) << g.n;
        EXPECT_GE(wachttijd(g.n, 9999), g.max - 10ms) << g.n;
        auto echt = wachttijd(g.n);
        EXPECT_TRUE(echt >= g.min && echt <= g.max) << g.n;
    }
}

TEST(NieuweKoppeling, ANewLinkIsReadFromAnObjectOrAListAndStrictly) {
    auto lees = [](const char* t) { return lees_nieuwe_koppeling(*kern::json_lees(t)); };
    auto k = lees(R"({"vuur":"v","apparaat":"a","token":"t","door":"Mac","x":1})");
    ASSERT_TRUE(k);
    EXPECT_EQ(k->door, "Mac");
    EXPECT_EQ(lees(R"(["v","a","t"])")->token, "t");
    EXPECT_EQ(lees(R"(["v","a","t","d"])")->door, "d");
    // Refused are a missing token, vuur written twice, a token that is a number, and lists of two
    // or five items: a list has three, or four with door at the end.
    for (const char* slecht : {R"({"vuur":"v","apparaat":"a"})", R"({"vuur":"v","vuur":"w","apparaat":"a","token":"t"})",
                               R"({"vuur":"v","apparaat":"a","token":5})", R"(["v","a"])", R"(["v","a","t","d","e"])",
                               R"("v")"})
        EXPECT_FALSE(lees(slecht)) << slecht;
}

struct KoppelTest : ::testing::Test {
    Toestel t{"http://127.0.0.1:9"};
    void geef_geschiedenis() {
        t.app.zet([](toestand::Toestand& s, kern::Moment) {
            s.werkstaat.staat.tegoedSeconds = 600;
            s.werkstaat.staat.totalRounds = 3;
            s.werkstaat.staat.stats["2026-12-12"] = kern::DagStats{2, 0, 50, 10, 0, 0};
            s.werkstaat.staat.stats["2026-12-13"] = kern::DagStats{};
            s.werkstaat.staat.stats["2026-12-14"] = kern::DagStats{1, 1, 25, 5, 3, 1};
        });
    }
};

TEST_F(KoppelTest, AMadeGroupGetsTheHistoryAsFacts) {
    geef_geschiedenis();
    bewaar_koppeling(*t.net, {"v1", "a1", "geheim", "X"}, KoppelModus::Gemaakt);
    auto s = t.toestand();
    ASSERT_TRUE(s.boek.koppeling);
    EXPECT_EQ(s.boek.koppeling->token, "geheim");
    EXPECT_TRUE(s.werkstaat.gekoppeld);
    EXPECT_EQ(s.syncStand, toestand::SyncStand::NogNiet);
    EXPECT_TRUE(s.boek.eersteSyncGedaan);
    // One fact carries the totals, 600 seconds and 3 rounds, and has no day; the 12th and the 14th
    // add one each, which makes three.
    ASSERT_EQ(s.boek.wachtrij.size(), 3u);  // the empty day gives none
    EXPECT_EQ(s.boek.wachtrij[0].id, "b:a1");
    EXPECT_EQ(s.boek.wachtrij[0].tg, 600);
    EXPECT_EQ(s.boek.wachtrij[0].tt, 3);
    EXPECT_FALSE(s.boek.wachtrij[0].dag);
    EXPECT_EQ(s.boek.wachtrij[1].id, "b:a1:2026-12-12");
    EXPECT_EQ(s.boek.wachtrij[2].som, (kern::DagSom{1, 1, 25, 5, 3, 1}));
    EXPECT_EQ(t.net->tokenKanaal.waarde(), "geheim");
}

TEST_F(KoppelTest, NoFactsWithoutHistoryOrAfterAnEarlierLink) {
    bewaar_koppeling(*t.net, {"v1", "a1", "t1", ""}, KoppelModus::Gemaakt);
    EXPECT_TRUE(t.toestand().boek.wachtrij.empty());
    // Gemaakt marks the first sync as done even when there was nothing to hand over; Aangesloten
    // leaves the mark off, as the end of this test shows.
    EXPECT_TRUE(t.toestand().boek.eersteSyncGedaan);

    // Leaving clears inheems; joining later hands nothing over.
    geef_geschiedenis();
    t.app.zet([](toestand::Toestand& s, kern::Moment) { maak_ontkoppeld(s); });
    bewaar_koppeling(*t.net, {"v2", "a2", "t2", ""}, KoppelModus::Aangesloten);
    auto s = t.toestand();
    EXPECT_TRUE(s.boek.wachtrij.empty());
    EXPECT_FALSE(s.boek.eersteSyncGedaan);
}

TEST_F(KoppelTest, UnlinkingNeedsTheSameToken) {
    bewaar_koppeling(*t.net, {"v1", "a1", "nieuw", ""}, KoppelModus::Gemaakt);
    t.app.ctx.klokVerschil = 5000;
    // An answer about an older token can arrive after a new link was made; with the token oud the
    // current link stays and no message is shown.
    verbreek_koppeling(*t.net, "oud", "weg");
    EXPECT_TRUE(t.toestand().boek.koppeling);
    EXPECT_TRUE(t.berichten().empty());

    verbreek_koppeling(*t.net, "nieuw", "Je bent eruit.");
    auto s = t.toestand();
    EXPECT_FALSE(s.boek.koppeling);
    EXPECT_FALSE(s.boek.inheems);
    EXPECT_FALSE(s.werkstaat.gekoppeld);
    EXPECT_EQ(t.app.ctx.klokVerschil.load(), 0);
    EXPECT_EQ(t.net->tokenKanaal.waarde(), std::nullopt);
    auto b = t.berichten();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0], R"({"tekst":"Je bent eruit.","stijl":"waarschuwing"})");
}

TEST_F(KoppelTest, SharingTheTokenWakesReceiversOnlyForANewValue) {
    auto ontvanger = t.net->tokenKanaal.abonneer();
    EXPECT_EQ(ontvanger.lees(), std::nullopt);
    auto versie = t.net->tokenKanaal.versie();
    t.app.zet([](toestand::Toestand& s, kern::Moment) { s.boek.koppeling = kern::Koppeling{"v", "a", "t"}; });
    deel_token(*t.net);
    deel_token(*t.net);
    EXPECT_EQ(t.net->tokenKanaal.versie(), versie + 1);
    // The sync was woken: a stored wake ends the wait at once (and only one is kept).
    t.voer(t.net->wek.wacht());
    // Net comes in as a parameter, so its reference lives in the coroutine frame and not in the
    // lambda object.
    auto gewekt = t.voer([](Net& n) -> asio::awaitable<bool> {
        using namespace asio::experimental::awaitable_operators;
        asio::steady_timer kort(co_await asio::this_coro::executor, std::chrono::milliseconds(50));
        // The wait that finishes first cancels the other, and index 0 means the wake won. Here the
        // timer should win, because the wait before this one used up the single stored wake.
        auto r = co_await (n.wek.wacht() || kort.async_wait(asio::use_awaitable));
        co_return r.index() == 0;
    }(*t.net));
    EXPECT_FALSE(gewekt);
    EXPECT_TRUE(t.voer(ontvanger.wacht_op_wijziging()));
    EXPECT_EQ(ontvanger.lees(), "t");
}

TEST(SyncGeheim, SecretsCompareByContent) {
    EXPECT_TRUE(zelfde_geheim("abc", "abc"));
    EXPECT_FALSE(zelfde_geheim("abc", "abd"));
    EXPECT_FALSE(zelfde_geheim("abc", "abcd"));
    EXPECT_TRUE(zelfde_geheim("", ""));
}

}  // namespace
}  // namespace zindra::app::test
