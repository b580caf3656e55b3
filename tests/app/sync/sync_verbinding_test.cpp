// The transport against a service that cannot be reached: the join ends with
// the connection text within the client's time limits, whatever kind of
// silence it meets, and its sockets stay out of child processes.
#include <gtest/gtest.h>

#include <fcntl.h>

#include "app/sync/sync_code.hpp"
#include "fakes/dode_dienst.hpp"
#include "tests/app/sync/sync_opstelling.hpp"

namespace zindra::app::test {
namespace {

using namespace zindra::app::sync;

using namespace std::chrono_literals;
using Klok = std::chrono::steady_clock;
using proef::DodeDienst;

constexpr auto verbindLimiet = 400ms;
constexpr auto verzoekLimiet = 1200ms;
// What a loaded machine may add to a time limit.
constexpr auto speling = 3s;

NetOpties korte_limieten(Opzoeker* opzoeker = nullptr) {
    NetOpties o;
    o.tijden.verbind = verbindLimiet;
    o.tijden.verzoek = verzoekLimiet;
    o.opzoeker = opzoeker;
    return o;
}

struct Afloop {
    bool geeindigd = false;
    SyncWeigering weigering;
    Klok::duration duur{};
};

// Starts "Sluit aan bij je vuur" (the command's body) on the device.
std::future<SyncWeigering> start_aansluiten(Toestel& t) {
    return asio::co_spawn(asio::make_strand(t.pool), vraag_code(t.net), asio::use_future);
}

// Waits for a join started at `begin`; one that runs past 10 s has not ended.
Afloop wacht_op(std::future<SyncWeigering>& f, Klok::time_point begin) {
    if (f.wait_for(10s) != std::future_status::ready) return {};
    auto w = f.get();
    return {true, std::move(w), Klok::now() - begin};
}

TEST(SyncVerbinding, JoiningWithoutAServiceEndsWithinTheLimitsWithTheConnectionText) {
    using S = DodeDienst::Soort;
    struct Geval {
        const char* naam;
        S soort;
        std::chrono::milliseconds limiet;  // the time limit that ends it
    };
    for (auto g : {Geval{"de naamdienst antwoordt nooit", S::NaamHangt, verbindLimiet},
                   Geval{"de poort weigert", S::Weigert, 0ms}, Geval{"de poort neemt niets aan", S::Zwart, verbindLimiet},
                   Geval{"de dienst neemt aan en zwijgt", S::Zwijgt, verzoekLimiet}}) {
        SCOPED_TRACE(g.naam);
        DodeDienst dienst(g.soort);
        Toestel t(dienst.basis(), korte_limieten(&dienst.opzoeker()));

        auto begin = Klok::now();
        auto f = start_aansluiten(t);
        Afloop a = wacht_op(f, begin);
        ASSERT_TRUE(a.geeindigd);
        EXPECT_EQ(a.weigering, "Geen verbinding. Probeer het zo nog eens.");
        EXPECT_GE(a.duur, g.limiet);
        EXPECT_LT(a.duur, g.limiet + speling);
        EXPECT_FALSE(t.toestand().verzoek);
    }
}

TEST(SyncVerbinding, AHangingNameHoldsUpNoLaterRequestAndIsLookedUpOnce) {
    proef::HangendeNaamdienst naamdienst;
    Toestel t("https://sync.zindra.nl", korte_limieten(&naamdienst.opzoeker()));

    // Two at once, then one more while the first lookup still hangs.
    auto begin = Klok::now();
    auto f1 = start_aansluiten(t);
    auto f2 = asio::co_spawn(asio::make_strand(t.pool), bekijk_code(t.net, "AB12CD34"), asio::use_future);
    Afloop a1 = wacht_op(f1, begin);
    ASSERT_EQ(f2.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(f2.get().error(), "Geen verbinding. Probeer het zo nog eens.");
    ASSERT_TRUE(a1.geeindigd);
    EXPECT_LT(a1.duur, verbindLimiet + speling);

    begin = Klok::now();
    auto f3 = start_aansluiten(t);
    Afloop a3 = wacht_op(f3, begin);
    ASSERT_TRUE(a3.geeindigd);
    EXPECT_LT(a3.duur, verbindLimiet + speling);
    EXPECT_EQ(naamdienst.vragen(), 1);
}

TEST(SyncVerbinding, ARequestsSocketIsNotInheritedByChildProcesses) {
    DodeDienst dienst(DodeDienst::Soort::Zwijgt);
    NetOpties o;
    o.tijden.verzoek = 1500ms;
    Toestel t(dienst.basis(), o);
    const kern::Json lichaam = kern::Json::object();  // the request reads it after this line: it must outlive it
    auto f = asio::co_spawn(asio::make_strand(t.pool), sync_verzoek(*t.net, "/v1/verzoek", lichaam),
                            asio::use_future);
    int fd = -1;
    ASSERT_TRUE(wacht_tot([&] { return (fd = proef::verbonden_descriptor(dienst.poort())) >= 0; }));
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(f.get().error(), SyncFout::verbinding());
}

}  // namespace
}  // namespace zindra::app::test
