// The sync round against the fake service: what goes out, what comes back,
// refusals, hostile replies, the clock rule and two devices in step.
#include "tests/steun/log_opname.hpp"
#include <gtest/gtest.h>

#include "app/toestand/gedeeld.hpp"
#include "app/basis/log.hpp"
#include "app/sync/sync_ronde.hpp"
#include "tests/app/sync/sync_opstelling.hpp"

namespace zindra::app::test {
namespace {

using namespace zindra::app::sync;

using kern::Json;

// Runs sync rounds one at a time and compares what the fake service received with what the
// device's state became. A test links a device, may line up a refusal or a raw reply for the next
// request, and then calls ronde, which returns when the round has ended, so no polling is needed.
// The device's state carries over between rounds, and several tests depend on that order. The last
// test needs no service: it calls merge_bericht directly with a state from before and after a
// merge.
struct RondeTest : ::testing::Test {
    proef::NepDienst dienst;
    NepSlaap slaap;
    // Declared after dienst and slaap because maak() uses both while the fixture is being built.
    // Destruction runs the other way, so the device's pool stops before the service and the
    // sleeper it uses are gone.
    std::unique_ptr<Toestel> a = maak();

    std::unique_ptr<Toestel> maak() {
        NetOpties o;
        o.slaper = slaap.slaper();
        // The stray slashes and line break make the client tidy the address; otherwise the
        // requests would not arrive under "/v1/sync".
        auto t = std::make_unique<Toestel>(dienst.basis() + "//\n", std::move(o));
        return t;
    }
    // Puts the history in place before saving the link, so the first round has something to send:
    // 600 seconds of credit and two rounds.
    proef::NepDienst::Link link_met_geschiedenis(Toestel& t, const std::string& naam) {
        t.app.zet([&](toestand::Toestand& s, kern::Moment) {
            s.voorkeuren.apparaatNaam = naam;
            s.werkstaat.staat.tegoedSeconds = 600;
            s.werkstaat.staat.totalRounds = 2;
            s.werkstaat.staat.stats["2026-12-14"] = kern::DagStats{2, 0, 50, 10, 0, 0};
        });
        auto l = dienst.maak_vuur(naam);
        bewaar_koppeling(*t.net, als_link(l), KoppelModus::Gemaakt);
        return l;
    }
    // voer also runs the pending deliveries, so messages caused by the round are there when this
    // returns.
    RondeUitkomst ronde(Toestel& t) { return t.voer(sync_ronde(*t.net)); }
};

TEST_F(RondeTest, ARoundFromStartToEnd) {
    auto l = link_met_geschiedenis(*a, "Werkplek");
    EXPECT_EQ(ronde(*a), RondeUitkomst::Bij);

    auto vragen = dienst.verzoeken_naar("/v1/sync");
    ASSERT_EQ(vragen.size(), 1u);  // one "/" between the address and "v1"
    const auto& v = vragen[0];
    EXPECT_EQ(v.token, l.token);
    EXPECT_EQ(v.agent, "Zindra/1.0.0 (linux)");
    std::vector<std::string> sleutels;
    for (auto& [k, w] : v.lichaam.als_object()) sleutels.push_back(k);
    // Compares the order of the keys as well as their names, so a field added to the request has
    // to be added here too.
    EXPECT_EQ(sleutels, (std::vector<std::string>{"versie", "tijdperk", "feiten", "registers", "wis", "appVersie"}));
    EXPECT_EQ(v.lichaam.zoek("feiten")->als_lijst().size(), 2u);
    EXPECT_EQ(v.lichaam.zoek("feiten")->als_lijst()[0].zoek("k")->als_tekst(), "b:" + l.apparaat);
    EXPECT_TRUE(v.lichaam.zoek("registers")->zoek("config"));

    auto s = a->toestand();
    EXPECT_EQ(s.syncStand, toestand::SyncStand::Bij);
    EXPECT_TRUE(s.boek.wachtrij.empty());
    // The same 600 went out and came back in the totals. Adding the reply to the local figure
    // instead of replacing it would give 1200.
    EXPECT_EQ(s.werkstaat.staat.tegoedSeconds, 600);
    EXPECT_EQ(s.werkstaat.staat.totalRounds, 2);
    auto vuur = dienst.vuur_van(l.token);
    EXPECT_EQ(vuur->tegoed, 600);
    EXPECT_EQ(s.boek.versie, vuur->versie);

    // Nothing left: the next round sends empty lists and counts nothing twice.
    EXPECT_EQ(ronde(*a), RondeUitkomst::Bij);
    auto tweede = dienst.verzoeken_naar("/v1/sync")[1].lichaam;
    EXPECT_TRUE(tweede.zoek("feiten")->als_lijst().empty());
    EXPECT_TRUE(tweede.zoek("registers")->als_object().empty());
    EXPECT_EQ(dienst.vuur_van(l.token)->rondes, 2);
    EXPECT_EQ(a->toestand().werkstaat.staat.totalRounds, 2);
}

TEST_F(RondeTest, UnlinkedSendsNothing) {
    EXPECT_EQ(ronde(*a), RondeUitkomst::NietGekoppeld);
    EXPECT_TRUE(dienst.verzoeken().empty());
    EXPECT_EQ(a->toestand().syncStand, toestand::SyncStand::NogNiet);
}

// A 410 is final, unlike the refusals in the next test: the link goes and the user is told, but
// the local progress is kept.
TEST_F(RondeTest, RemovedFromTheGroupUnlinks) {
    auto l = link_met_geschiedenis(*a, "Werkplek");
    dienst.weiger("/v1/sync", 410);
    EXPECT_EQ(ronde(*a), RondeUitkomst::Verbroken);
    auto s = a->toestand();
    EXPECT_FALSE(s.boek.koppeling);
    EXPECT_EQ(s.werkstaat.staat.totalRounds, 2);  // progress here stays
    auto b = a->berichten();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_NE(b[0].find("Dit apparaat hoort niet meer bij je vuur. Je voortgang hier blijft staan."), std::string::npos);
}

TEST_F(RondeTest, RefusalsShowEachNewStatusOnce) {
    link_met_geschiedenis(*a, "Werkplek");
    auto wachtrij = a->toestand().boek.wachtrij;
    LogOpname log;
    // The first 403 shows a message and the second is silent. The 429 only reaches the log and
    // does not replace the remembered 403, so the third 403 is silent too. The 426 is new and
    // shows, which makes two messages.
    for (unsigned s : {403u, 403u, 429u, 403u, 426u}) {
        dienst.weiger("/v1/sync", s);
        EXPECT_EQ(ronde(*a), RondeUitkomst::Mislukt);
    }
    dienst.antwoord_rauw("/v1/sync", "niet json");  // no status: leaves the last one shown
    EXPECT_EQ(ronde(*a), RondeUitkomst::Mislukt);
    dienst.weiger("/v1/sync", 426);
    EXPECT_EQ(ronde(*a), RondeUitkomst::Mislukt);
    auto b = a->berichten();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_NE(b[0].find("lukt niet (fout 403). Kijk of er een nieuwe versie van Zindra is."), std::string::npos);
    EXPECT_NE(b[1].find("(fout 426)"), std::string::npos);
    EXPECT_TRUE(log.bevat("de server weigert de sync (fout 429)"));
    EXPECT_EQ(a->toestand().syncStand, toestand::SyncStand::Mislukt);
    EXPECT_EQ(a->toestand().boek.wachtrij, wachtrij);

    // A valid reply clears the memory: the same refusal shows again.
    EXPECT_EQ(ronde(*a), RondeUitkomst::Bij);
    dienst.weiger("/v1/sync", 426);
    ronde(*a);
    // berichten() returns everything since the start, so three means the two earlier messages plus
    // one new one.
    EXPECT_EQ(a->berichten().size(), 3u);
}

TEST_F(RondeTest, AHostileReplyIsRefusedAndLosesNothing) {
    link_met_geschiedenis(*a, "Werkplek");
    auto voor = a->toestand();
    std::string diep(200, '[');
    std::string groot = R"({"versie":1,"tijdperk":0,"nu":5,"totalen":{},"x":")" + std::string(9u << 20, 'a') + "\"}";
    // In turn: an empty body, a list, a fractional time, missing totals, a duplicate key, a
    // version too big for 64 signed bits, text for a number, 200 brackets that never close, and a
    // body of over 9 MiB whose size is what sets it apart.
    for (const std::string& rauw :
         {std::string(""), std::string("[]"), std::string(R"({"versie":1,"tijdperk":0,"nu":1.5,"totalen":{}})"),
          std::string(R"({"versie":1,"tijdperk":0,"nu":5})"),
          std::string(R"({"versie":1,"versie":2,"tijdperk":0,"nu":5,"totalen":{}})"),
          std::string(R"({"versie":18446744073709551615,"tijdperk":0,"nu":5,"totalen":{}})"),
          std::string(R"({"versie":1,"tijdperk":0,"nu":5,"totalen":{"tegoed":"veel"}})"), diep, groot}) {
        dienst.antwoord_rauw("/v1/sync", rauw);
        EXPECT_EQ(ronde(*a), RondeUitkomst::Mislukt) << rauw.substr(0, 60);
    }
    auto na = a->toestand();
    EXPECT_EQ(na.boek.wachtrij, voor.boek.wachtrij);
    EXPECT_EQ(na.werkstaat.staat, voor.werkstaat.staat);
    // Several refused replies carried version 1; a version still at 0 shows that no part of them
    // was taken over.
    EXPECT_EQ(na.boek.versie, 0);
    EXPECT_TRUE(a->berichten().empty());
    EXPECT_EQ(ronde(*a), RondeUitkomst::Bij);  // and the queue goes out whole afterwards
    EXPECT_EQ(dienst.vuur_van(a->toestand().boek.koppeling->token)->rondes, 2);
}

TEST_F(RondeTest, ClockOffsetCountsBeyondTwoSecondsAndMovesOnlyByMoreThanOne) {
    link_met_geschiedenis(*a, "Werkplek");
    std::int64_t wand = a->app.tijd.wand;
    // The steps build on each other, so their order matters. 5900 is 900 from the stored 5000 and
    // changes nothing, while 6001 is 1001 away and replaces it. 999 is far from 6001, so it is
    // taken up, but as latency it counts as 0.
    struct Stap {
        std::int64_t gemeten, verwacht;
    };
    // No offset yet: 2000 is latency, 2001 counts; then 5900 stays near 5000,
    // 6001 replaces it... starting from 5000.
    for (auto s : {Stap{2000, 0}, Stap{2001, 2001}, Stap{5000, 5000}, Stap{5900, 5000}, Stap{6001, 6001},
                   Stap{999, 0}}) {
        dienst.nu = [=] { return wand + s.gemeten; };
        ASSERT_EQ(ronde(*a), RondeUitkomst::Bij);
        EXPECT_EQ(a->toestand().boek.klok, s.verwacht) << s.gemeten;
        // The offset is kept in the saved book and in the running context, and the two must agree
        // after each round.
        EXPECT_EQ(a->app.ctx.klokVerschil.load(), s.verwacht) << s.gemeten;
    }
}

TEST_F(RondeTest, TwoDevicesShareTheFlameAndOnlyTheOtherIsTold) {
    auto l = link_met_geschiedenis(*a, "Werkplek");
    // A has to sync first, or the group would have no rounds for B to receive.
    ASSERT_EQ(ronde(*a), RondeUitkomst::Bij);
    auto b = maak();
    b->app.zet([](toestand::Toestand& s, kern::Moment) {
        s.voorkeuren.meldingen = true;
        s.werkstaat.staat.totalRounds = 7;  // joins: its own history stays out (not native)
        s.boek.inheems = false;
    });
    // B asks for a code and A's device approves it at the service.
    proef::NepDienst::Link lb;
    {
        auto r = b->voer(sync_verzoek(*b->net, "/v1/verzoek", *kern::json_lees(R"({"naam":"Laptop","platform":"macos"})")));
        ASSERT_TRUE(r);
        std::string code = r->zoek("code")->als_tekst();
        dienst.keur_goed(code, l.token);
        lb = *dienst.code(code)->link;
    }
    bewaar_koppeling(*b->net, als_link(lb), KoppelModus::Aangesloten);
    ASSERT_EQ(ronde(*b), RondeUitkomst::Bij);
    // B's own 7 rounds are replaced by the group's 2; adding them up would give 9.
    EXPECT_EQ(b->toestand().werkstaat.staat.totalRounds, 2);  // the group's figures

    // A lights the flame; B learns it with a notice naming A.
    toestand::ontsteek_nu(a->app.gedeeld);
    ASSERT_EQ(ronde(*a), RondeUitkomst::Bij);
    // Clears what joining produced, so the counts below cover only the lit flame.
    b->app.vergeet_uitvoer();
    ASSERT_EQ(ronde(*b), RondeUitkomst::Bij);
    EXPECT_EQ(b->toestand().werkstaat.staat.phase, kern::Fase::Burning);
    auto berichten = b->berichten();
    ASSERT_EQ(berichten.size(), 1u);
    EXPECT_EQ(berichten[0], R"({"tekst":"De vlam brandt. Ontstoken op Werkplek.","stijl":"succes"})");
    ASSERT_EQ(b->app.meldingen.getoond.size(), 1u);
    EXPECT_EQ(b->app.meldingen.getoond[0].first, "De vlam brandt 🔥");

    // A's own change coming back gives A no notice.
    a->app.vergeet_uitvoer();
    ASSERT_EQ(ronde(*a), RondeUitkomst::Bij);
    EXPECT_TRUE(a->berichten().empty());
}

TEST(MergeBericht, TheNoticeFollowsThePhaseChangeAndNamesTheDevice) {
    kern::Boek boek;
    // "ik" is this device and "hij" is a known other one. "zij" is not in the list of devices, so
    // its notice can only say "een ander apparaat".
    boek.koppeling = kern::Koppeling{"v", "ik", "t"};
    boek.apparaten.push_back(kern::Apparaat{"hij", "Laptop", "macos", 0, false, false});
    kern::Staat brandt, haard, haard_geteld;
    brandt.phase = kern::Fase::Burning;
    // Differs from haard only by one counted round. That is what turns the end of a burning phase
    // from Gedoofd into Binnengehaald.
    haard_geteld.stats["2026-12-14"].rounds = 1;
    auto tz = kern::Tijdzone::vast(3600);
    // The config entry comes from this device and the sessie entry from the other. The notice
    // names Laptop, so it follows the sessie entry.
    std::vector<std::pair<std::string, std::string>> van_hem{{"config", "ik"}, {"sessie", "hij"}};
    std::vector<std::pair<std::string, std::string>> van_onbekend{{"sessie", "zij"}};
    std::vector<std::pair<std::string, std::string>> van_mij{{"sessie", "ik"}};
    using Soort = MergeBericht::Soort;
    struct Geval {
        std::optional<MergeBericht> bericht;
        Soort soort;
        const char* tekst;
    } gevallen[] = {
        {merge_bericht(van_hem, boek, haard, brandt, tz, middag), Soort::Ontstoken,
         "De vlam brandt. Ontstoken op Laptop."},
        {merge_bericht(van_onbekend, boek, brandt, haard, tz, middag), Soort::Gedoofd,
         "De vlam is gedoofd op een ander apparaat."},
        {merge_bericht(van_hem, boek, brandt, haard_geteld, tz, middag), Soort::Binnengehaald,
         "Ronde binnengehaald op Laptop."},
    };
    for (const auto& g : gevallen) {
        ASSERT_TRUE(g.bericht) << g.tekst;
        EXPECT_EQ(g.bericht->soort, g.soort) << g.tekst;
        EXPECT_EQ(g.bericht->bericht.tekst, g.tekst);
    }
    // No notice for a change this device made itself, nor, in the next line, when the phase stays
    // the same.
    EXPECT_FALSE(merge_bericht(van_mij, boek, haard, brandt, tz, middag));
    EXPECT_FALSE(merge_bericht(van_hem, boek, haard, haard, tz, middag));
}

}  // namespace
}  // namespace zindra::app::test
