// The sync task's loop and the transport's TLS checks.
#include <gtest/gtest.h>

#include "app/sync/sync_ronde.hpp"
#include "fakes/tls_dienst.hpp"
#include "tests/app/sync/sync_opstelling.hpp"

namespace zindra::app::test {
namespace {

using namespace zindra::app::sync;

// Drives a Toestel's client code in two ways. The TLS tests run one sync_verzoek to its end
// through voer and look at its result. The loop tests leave sync_lus running on the pool and poll
// the device's state with wacht_tot, because the rounds happen on other threads. NepSlaap records
// the waits without spending time on them, so a test can read the backoff afterwards.
TEST(SyncTls, ASelfSignedCertificateCountsOnlyWhenTrusted) {
    proef::TlsDienst tls;
    std::string adres = "https://127.0.0.1:" + std::to_string(tls.poort());
    auto leeg = *kern::json_lees("{}");
    {
        Toestel t(adres);
        EXPECT_EQ(t.voer(sync_verzoek(*t.net, "/v1/verzoek", leeg)).error(), SyncFout::verbinding());
    }
    {
        NetOpties o;
        o.extraVertrouwd = tls.certificaat();
        Toestel t(adres, o);
        auto r = t.voer(sync_verzoek(*t.net, "/v1/verzoek", leeg));
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->is_object());
    }
}

TEST(SyncTls, ATrustedCertificateForAnotherNameDoesNotCount) {
    proef::TlsDienst tls("DNS:ergens.anders.nl");
    NetOpties o;
    o.extraVertrouwd = tls.certificaat();
    Toestel t("https://127.0.0.1:" + std::to_string(tls.poort()), o);
    EXPECT_EQ(t.voer(sync_verzoek(*t.net, "/v1/verzoek", *kern::json_lees("{}"))).error(), SyncFout::verbinding());
}

TEST(SyncLus, IsWokenAndWorksOffALongQueueInFollowUpRounds) {
    proef::NepDienst dienst;
    NepSlaap slaap;
    NetOpties o;
    o.slaper = slaap.slaper();
    Toestel t(dienst.basis(), o);

    t.start(sync_lus(t.net));
    wek_sync(*t.net);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(dienst.verzoeken().empty());  // not linked: nothing goes out

    auto l = dienst.maak_vuur("Werkplek");
    t.app.zet([&](toestand::Toestand& s, kern::Moment) {
        s.boek.koppeling = kern::Koppeling{l.vuur, l.apparaat, l.token};
        // 700 facts do not fit one request: 500 go out first and the other 200 follow without a
        // second wek_sync.
        for (int i = 0; i < 700; ++i) {
            kern::Feit f;
            f.id = "f" + std::to_string(i);
            f.tt = 1;
            s.boek.wachtrij.push_back(f);
        }
    });
    wek_sync(*t.net);
    ASSERT_TRUE(
        wacht_tot([&] { return t.toestand().boek.wachtrij.empty() && t.toestand().syncStand == toestand::SyncStand::Bij; }));
    auto vragen = dienst.verzoeken_naar("/v1/sync");
    ASSERT_GE(vragen.size(), 2u);
    EXPECT_EQ(vragen[0].lichaam.zoek("feiten")->als_lijst().size(), 500u);
    EXPECT_EQ(vragen[1].lichaam.zoek("feiten")->als_lijst().size(), 200u);
    EXPECT_EQ(dienst.vuur_van(l.token)->rondes, 700);
    EXPECT_EQ(t.toestand().werkstaat.staat.totalRounds, 700);
}

TEST(SyncLus, AfterFailuresTheBackoffFollows) {
    proef::NepDienst dienst;
    NepSlaap slaap;
    NetOpties o;
    o.slaper = slaap.slaper();
    Toestel t(dienst.basis(), o);
    auto l = dienst.maak_vuur("Werkplek");
    bewaar_koppeling(*t.net, als_link(l), KoppelModus::Gemaakt);
    // Each call refuses one request, so the first two rounds fail and the third gets through.
    dienst.weiger("/v1/sync", 503);
    dienst.weiger("/v1/sync", 503);
    t.start(sync_lus(t.net));
    ASSERT_TRUE(wacht_tot([&] { return t.toestand().syncStand == toestand::SyncStand::Bij; }));
    auto geslapen = slaap.lijst();
    // settle, then backoff after one and after two failures
    ASSERT_GE(geslapen.size(), 3u);
    EXPECT_EQ(geslapen[0], Duur(150));
    // The first wait is around 2000 and the second around 4000, each with a quarter of room either
    // way for the spread.
    EXPECT_TRUE(geslapen[1] >= Duur(1500) && geslapen[1] <= Duur(2500));
    EXPECT_TRUE(geslapen[2] >= Duur(3000) && geslapen[2] <= Duur(5000));
}

}  // namespace
}  // namespace zindra::app::test
