// Two devices of one group, each with its own state, meeting only through a
// small model of the sync service: facts are counted once by their name,
// sections are taken when their base version is the current one.
#include <gtest/gtest.h>

#include <set>

#include "kern/json_gelijk.hpp"
#include "kern/samenvoegen.hpp"
#include "kern/secties.hpp"
#include "kern/sync_vraag.hpp"
#include "kern/vlam.hpp"

#include "toestel.hpp"

using namespace zindra::kern;

namespace {

constexpr Moment begin = 1797242400000;  // 2026-12-14 10:00 UTC
constexpr Moment minuut = 60'000;

struct Dienst {
    std::int64_t versie = 0;
    std::int64_t tijdperk = 1;
    std::map<std::string, RegisterStand> registers;
    std::set<std::string> feiten;
    Totalen totalen;
    std::map<std::string, DagSom> dagen;

    SyncAntwoord verwerk(const std::string& door, const Verzonden& vraag, const std::vector<Feit>& nieuw, Moment nu) {
        SyncAntwoord a;
        for (const auto& [naam, waarde] : vraag.registers) {
            auto it = registers.find(naam);
            std::int64_t huidig = it == registers.end() ? 0 : it->second.v;
            if (vraag.basisversies.at(naam) != huidig) {
                a.afgewezen.push_back(naam);
                continue;
            }
            registers[naam] = {waarde, ++versie, door};
        }
        for (const auto& f : nieuw) {
            if (!feiten.insert(f.id).second) continue;
            totalen.tegoed += f.tg;
            totalen.rondes += f.tt;
            if (f.dag) {
                dagen[*f.dag] = plus_som(dagen[*f.dag], f.som);
            }
        }
        a.versie = versie;
        a.tijdperk = tijdperk;
        a.volledig = true;
        a.registers = registers;
        a.totalen = totalen;
        a.dagen = dagen;
        a.nu = nu;
        return a;
    }
};

struct Lid : Toestel {
    using Toestel::Toestel;

    // The commit's part in this: new facts join the queue.
    void leg_vast() {
        for (auto& f : ws.feiten) boek.wachtrij.push_back(std::move(f));
        ws.feiten.clear();
    }

    // One sync round against the service; true when another is asked for.
    bool sync(Dienst& dienst, Moment nu) {
        leg_vast();
        Verzonden vz = maak_verzonden(boek, ws.staat, lijsten, nu);
        auto feiten = te_verzenden_feiten(boek);
        auto a = dienst.verwerk(boek.koppeling->apparaat, vz, {feiten.begin(), feiten.end()}, nu);
        auto uit = voeg_samen(boek, vz, a, ws, lijsten, nu);
        tik(ws, nu);
        leg_vast();
        return uit.meer;
    }

    std::string secties(Moment nu) const {
        std::string uit;
        for (auto naam : sectie_namen) uit += json_schrijf(*sectie_json(naam, ws.staat, lijsten, nu)) + "\n";
        return uit;
    }
};

// Rounds in turn until neither device asks for more and the service saw no
// change (the live channel would have woken the other device); the number of
// passes, or -1 when the two never come to rest.
int sync_tot_rust(Dienst& dienst, Lid& a, Lid& b, Moment nu) {
    for (int ronde = 1; ronde <= 10; ++ronde) {
        auto versie = dienst.versie;
        auto feiten = dienst.feiten.size();
        bool meer = a.sync(dienst, nu);
        meer = b.sync(dienst, nu) || meer;
        if (!meer && versie == dienst.versie && feiten == dienst.feiten.size()) return ronde;
    }
    return -1;
}

}  // namespace

TEST(TweeToestellen, TwoDevicesConvergeOnOneState) {
    Dienst dienst;
    Lid a("a"), b("b");
    Moment nu = begin;
    ASSERT_GT(sync_tot_rust(dienst, a, b, nu), 0);

    // Device a burns and collects a round; b and a each lock a site; b sets a longer round.
    ASSERT_TRUE(ontsteek(a.ws, nu));
    nu += 25 * minuut;
    tik(a.ws, nu);
    tel_ronde(a.ws, nu);
    a.lijsten.sites.push_back("youtube.com");
    b.lijsten.sites.push_back("reddit.com");
    b.ws.staat.config.focusMinutes = 40;

    int passen = sync_tot_rust(dienst, a, b, nu);
    ASSERT_GT(passen, 0) << "no rest after ten passes";

    for (Lid* t : {&a, &b}) {
        const Staat& s = t->ws.staat;
        EXPECT_EQ(s.totalRounds, 1);
        EXPECT_EQ(s.tegoedSeconds, 600);
        ASSERT_EQ(s.stats.size(), 1u);
        EXPECT_EQ(s.stats.at("2026-12-14"), (DagStats{1, 0, 25, 10, 0, 0}));
        EXPECT_EQ(s.config.focusMinutes, 40);
        EXPECT_EQ(std::set<std::string>(t->lijsten.sites.begin(), t->lijsten.sites.end()),
                  (std::set<std::string>{"reddit.com", "youtube.com"}));
        EXPECT_EQ(s.phase, Fase::AtHearth);
        EXPECT_TRUE(t->boek.wachtrij.empty());
    }
    EXPECT_EQ(a.secties(nu), b.secties(nu));
    EXPECT_EQ(dienst.totalen.rondes, 1);

    // b spends credit; the slice is paid once, seen by both.
    auto plak = verzilver_plak(b.ws, nu);
    ASSERT_TRUE(std::holds_alternative<plak::Geopend>(plak));
    ASSERT_GT(sync_tot_rust(dienst, a, b, nu), 0);
    EXPECT_EQ(a.ws.staat.tegoedSeconds, 300);
    EXPECT_EQ(b.ws.staat.tegoedSeconds, 300);
    EXPECT_EQ(a.ws.staat.scrollEndsAt, nu + 300'000);

    // The session runs out on both; its minutes are counted once.
    nu += 5 * minuut;
    tik(a.ws, nu);
    tik(b.ws, nu);
    ASSERT_GT(sync_tot_rust(dienst, a, b, nu), 0);
    EXPECT_EQ(a.ws.staat.stats.at("2026-12-14").spentMinutes, 5);
    EXPECT_EQ(b.ws.staat.stats.at("2026-12-14").spentMinutes, 5);
    EXPECT_EQ(a.ws.staat.tegoedSeconds, 300);
    EXPECT_EQ(a.secties(nu), b.secties(nu));

    // A site taken off on one device goes on both, while the other adds one.
    std::erase(a.lijsten.sites, "youtube.com");
    b.lijsten.sites.push_back("nu.nl");
    ASSERT_GT(sync_tot_rust(dienst, a, b, nu), 0);
    EXPECT_EQ(a.lijsten.sites, (std::vector<std::string>{"reddit.com", "nu.nl"}));
    EXPECT_EQ(b.lijsten.sites, a.lijsten.sites);
}
