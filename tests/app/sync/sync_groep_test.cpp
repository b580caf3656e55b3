// The sync group's commands through the dispatcher, against the fake service:
// making, wiping and leaving a group, renaming and removing devices, and
// joining by code.
#include <gtest/gtest.h>

#include "app/sync/sync_code.hpp"
#include "app/sync/sync_groep.hpp"
#include "tests/app/sync/sync_opstelling.hpp"

#include <condition_variable>
#include <mutex>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/execution.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/require.hpp>
#include <boost/asio/thread_pool.hpp>

namespace zindra::app::test {
namespace {

using namespace zindra::app::sync;

using kern::Json;
using opdrachten::Uitslag;

TEST(SyncTekst, CodesAndNamesAreCleanedAndNamesCutAtFortyCharacters) {
    EXPECT_EQ(normaliseer_code("ab12-cd34"), "AB12CD34");
    EXPECT_EQ(normaliseer_code("a b 1 2"), "AB12");
    EXPECT_EQ(normaliseer_code("é1"), "1");
    EXPECT_EQ(normaliseer_code("--"), "");

    EXPECT_EQ(schone_apparaatnaam("  \u00a0Werkplek\u3000\n"), "Werkplek");
    EXPECT_EQ(schone_apparaatnaam(std::string(50, 'x')), std::string(40, 'x'));
    std::string emoji;
    for (int i = 0; i < 45; ++i) emoji += "🔥";
    EXPECT_EQ(schone_apparaatnaam(emoji), emoji.substr(0, 40 * 4));
    EXPECT_EQ(schone_apparaatnaam(" \t "), "");
}

struct GroepTest : ::testing::Test {
    proef::NepDienst dienst;
    NepSlaap slaap;
    std::unique_ptr<Toestel> a = maak("Werkplek");

    std::unique_ptr<Toestel> maak(const std::string& naam) {
        slaap.echt = Duur(5);
        NetOpties o;
        o.slaper = slaap.slaper();
        auto t = std::make_unique<Toestel>(dienst.basis(), std::move(o));
        t->app.zet([&](toestand::Toestand& s, kern::Moment) { s.voorkeuren.apparaatNaam = naam; });
        return t;
    }
    std::size_t aantal(const std::string& pad) { return dienst.verzoeken_naar(pad).size(); }
    std::string token(Toestel& t) { return t.toestand().boek.koppeling->token; }
};

TEST_F(GroepTest, MakingAGroupLinksOnce) {
    EXPECT_EQ(a->app.roep("maak_vuur"), Uitslag(Json()));
    ASSERT_TRUE(a->toestand().boek.koppeling);
    EXPECT_EQ(a->toestand().syncStand, toestand::SyncStand::NogNiet);
    auto v = dienst.verzoeken_naar("/v1/vuur");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(kern::json_schrijf(v[0].lichaam), R"({"naam":"Werkplek","platform":"linux","appVersie":"1.0.0"})");
    EXPECT_FALSE(v[0].token);
    EXPECT_EQ(a->app.roep("maak_vuur"), Uitslag(Json()));
    EXPECT_EQ(aantal("/v1/vuur"), 1u);

    dienst.antwoord_rauw("/v1/vuur", R"({"vuur":"v"})");
    auto b = maak("Laptop");
    EXPECT_EQ(b->app.roep("maak_vuur"), weigering("Geen verbinding. Probeer het zo nog eens."));
    EXPECT_FALSE(b->toestand().boek.koppeling);
}

TEST_F(GroepTest, DeletingNeedsTheServiceButLeavingDoesNot) {
    ASSERT_EQ(a->app.roep("maak_vuur"), Uitslag(Json()));
    dienst.weiger("/v1/vuur/wis", 401);
    EXPECT_EQ(a->app.roep("wis_vuur"), weigering("Dit apparaat hoort niet meer bij het vuur."));
    EXPECT_TRUE(a->toestand().boek.koppeling);

    EXPECT_EQ(a->app.roep("wis_vuur"), Uitslag(Json()));
    auto s = a->toestand();
    EXPECT_FALSE(s.boek.koppeling);
    EXPECT_FALSE(s.boek.inheems);
    EXPECT_EQ(s.syncStand, toestand::SyncStand::NogNiet);
    EXPECT_EQ(dienst.aantal_vuren(), 0u);
    EXPECT_EQ(a->net->tokenKanaal.waarde(), std::nullopt);

    // Leaving works without the service too.
    ASSERT_EQ(a->app.roep("maak_vuur"), Uitslag(Json()));
    std::string id = a->toestand().boek.koppeling->apparaat;
    dienst.weiger("/v1/apparaat/weg", 503);
    EXPECT_EQ(a->app.roep("verlaat_vuur"), Uitslag(Json()));
    EXPECT_FALSE(a->toestand().boek.koppeling);
    auto weg = dienst.verzoeken_naar("/v1/apparaat/weg");
    ASSERT_EQ(weg.size(), 1u);
    EXPECT_EQ(weg[0].lichaam.zoek("apparaat")->als_tekst(), id);

    // Unlinked, these send nothing.
    EXPECT_EQ(a->app.roep("verlaat_vuur"), Uitslag(Json()));
    EXPECT_EQ(a->app.roep("wis_vuur"), Uitslag(Json()));
    EXPECT_EQ(a->app.roep("verwijder_apparaat", R"({"apparaat":"x"})"), Uitslag(Json()));
    EXPECT_EQ(aantal("/v1/apparaat/weg"), 1u);
}

TEST_F(GroepTest, RenamingKeepsTheNameHereAndAtTheService) {
    EXPECT_EQ(a->app.roep("hernoem_apparaat", R"({"naam":"  "})"), weigering("Geef je computer een naam."));
    EXPECT_EQ(a->app.roep("hernoem_apparaat", R"({"naam":" Zolder "})"), Uitslag(Json()));
    EXPECT_EQ(a->toestand().voorkeuren.apparaatNaam, "Zolder");
    EXPECT_TRUE(dienst.verzoeken().empty());

    ASSERT_EQ(a->app.roep("maak_vuur"), Uitslag(Json()));
    std::string lang(50, 'n');
    EXPECT_EQ(a->app.roep("hernoem_apparaat", R"({"naam":")" + lang + "\"}"), Uitslag(Json()));
    auto v = dienst.verzoeken_naar("/v1/apparaat/naam");
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].lichaam.zoek("naam")->als_tekst(), std::string(40, 'n'));
    EXPECT_EQ(v[0].token, token(*a));
    EXPECT_EQ(dienst.vuur_van(token(*a))->apparaten[0].naam, std::string(40, 'n'));

    dienst.weiger("/v1/apparaat/naam", 500);
    EXPECT_EQ(a->app.roep("hernoem_apparaat", R"({"naam":"Kelder"})"),
              weigering("Geen verbinding. Probeer het zo nog eens."));
    EXPECT_EQ(a->toestand().voorkeuren.apparaatNaam, "Kelder");  // kept here anyway
}

TEST_F(GroepTest, JoiningWithACodeLinksBothDevicesToOneGroup) {
    auto b = maak("Laptop");
    EXPECT_EQ(b->app.roep("vraag_code"), Uitslag(Json()));
    auto verzoek = b->toestand().verzoek;
    ASSERT_TRUE(verzoek);
    EXPECT_EQ(verzoek->code.size(), 8u);
    std::string beeld = b->app.roep("beeld")->zoek("sync")->zoek("verzoek") ? kern::json_schrijf(*b->app.roep("beeld")->zoek("sync")->zoek("verzoek")) : "";
    EXPECT_EQ(beeld.find(verzoek->geheim), std::string::npos);  // the secret is never shown

    // A has no group yet: approving makes one first.
    std::string getypt = verzoek->code.substr(0, 4) + " - " + verzoek->code.substr(4);
    for (auto& c : getypt) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(a->app.roep("bekijk_code", R"({"code":")" + getypt + "\"}"),
              Uitslag(*kern::json_lees(R"({"naam":"Laptop","platform":"linux"})")));
    EXPECT_FALSE(dienst.verzoeken_naar("/v1/verzoek/bekijk")[0].token);
    EXPECT_EQ(a->app.roep("keur_code", R"({"code":")" + getypt + "\"}"), Uitslag(Json("Laptop")));
    ASSERT_TRUE(a->toestand().boek.koppeling);

    ASSERT_TRUE(wacht_tot([&] { return b->toestand().boek.koppeling.has_value(); }));
    auto s = b->toestand();
    EXPECT_FALSE(s.verzoek);
    EXPECT_EQ(dienst.vuur_van(token(*b))->id, s.boek.koppeling->vuur);
    EXPECT_EQ(s.boek.koppeling->vuur, a->toestand().boek.koppeling->vuur);
    std::vector<std::string> berichten;
    ASSERT_TRUE(wacht_tot([&] { return !(berichten = b->berichten()).empty(); }));
    EXPECT_EQ(berichten.back(),
              R"({"tekst":"Aangesloten bij Werkplek. Je vlam brandt nu op al je apparaten.","stijl":"succes"})");

    EXPECT_EQ(b->app.roep("vraag_code"), weigering("Deze computer zit al in een vuur."));
    EXPECT_EQ(a->app.roep("bekijk_code", R"({"code":"--"})"), weigering("Die code klopt niet of is verlopen."));
}

TEST_F(GroepTest, CancellingOrReplacingACodeStopsItsPoll) {
    ASSERT_EQ(a->app.roep("vraag_code"), Uitslag(Json()));
    auto eerste = *a->toestand().verzoek;
    ASSERT_EQ(a->app.roep("vraag_code"), Uitslag(Json()));
    auto tweede = *a->toestand().verzoek;
    EXPECT_NE(eerste.code, tweede.code);
    EXPECT_EQ(a->net->verzoekTeller.load(), 2u);

    EXPECT_EQ(a->app.roep("annuleer_code"), Uitslag(Json()));
    EXPECT_FALSE(a->toestand().verzoek);
    EXPECT_EQ(a->net->verzoekTeller.load(), 3u);
    ASSERT_TRUE(wacht_tot([&] { return !dienst.code(tweede.code); }));
    auto weg = dienst.verzoeken_naar("/v1/verzoek/annuleer");
    ASSERT_EQ(weg.size(), 1u);
    EXPECT_EQ(weg[0].lichaam.zoek("geheim")->als_tekst(), tweede.geheim);

    // Both polls have ended: no more questions for either code.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto n = aantal("/v1/verzoek/haal");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(aantal("/v1/verzoek/haal"), n);
    EXPECT_TRUE(a->berichten().empty());
}

TEST_F(GroepTest, AnExpiredCodeEndsWithANotice) {
    dienst.codeDuur = 0;  // expired at once by the service's clock
    a->app.tijd.wand = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count() +
                       60'000;  // and by ours
    ASSERT_EQ(a->app.roep("vraag_code"), Uitslag(Json()));
    ASSERT_TRUE(wacht_tot([&] { return !a->toestand().verzoek; }));
    EXPECT_EQ(aantal("/v1/verzoek/haal"), 0u);  // past its expiry nothing is sent
    auto b = a->berichten();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0], R"({"tekst":"De code is verlopen. Vraag een nieuwe aan.","stijl":"info"})");
}

}  // namespace
}  // namespace zindra::app::test

namespace zindra::app::test {
namespace {

// Joining while the service cannot be reached answers with the failure text
// the interface shows, through the same dispatcher the windows use, and keeps
// no half-made request.
TEST(SyncBereik, JoiningWithoutTheServiceAnswersTheFailure) {
    asio::io_context io;
    asio::ip::tcp::acceptor plek(io, {asio::ip::make_address("127.0.0.1"), 0});
    auto poort = plek.local_endpoint().port();
    plek.close();  // nobody listens there any more
    Toestel t("http://127.0.0.1:" + std::to_string(poort));
    EXPECT_EQ(t.app.roep("vraag_code"), weigering("Geen verbinding. Probeer het zo nog eens."));
    EXPECT_FALSE(t.toestand().verzoek.has_value());
    EXPECT_EQ(t.app.roep("keur_code", R"({"code":"AB12CD34"})"), weigering("Geen verbinding. Probeer het zo nog eens."));
}

}  // namespace
}  // namespace zindra::app::test

namespace zindra::app::test {
namespace {

// What happened to the sync client's runtime, seen through its executor.
struct Waarneming {
    std::mutex slot;
    std::condition_variable wek;
    bool weg = false;  // the client's runtime counts as gone from here on
    int na_weg = 0;    // copies let go of outside the runtime after that
};

// The client's executor, watched: it counts the copies a thread outside the
// runtime lets go of once the runtime is gone, and a thread outside the
// runtime that hands it work is kept there until then (as a busy machine may
// keep it), so what that thread does afterwards happens after the end. Small
// enough for any_io_executor to hold each copy in place (a larger one it
// would share between copies, and their ends would not show).
struct WaargenomenUitvoerder {
    using Binnen = decltype(asio::require(std::declval<asio::thread_pool::executor_type>(),
                                          asio::execution::blocking.never));
    Binnen binnen;
    Waarneming* w;

    WaargenomenUitvoerder(Binnen b, Waarneming* wn) : binnen(b), w(wn) {}
    WaargenomenUitvoerder(const WaargenomenUitvoerder&) = default;
    WaargenomenUitvoerder& operator=(const WaargenomenUitvoerder&) = default;
    ~WaargenomenUitvoerder() {
        if (!w || binnen.running_in_this_thread()) return;
        std::lock_guard s(w->slot);
        if (w->weg) ++w->na_weg;
    }
    bool operator==(const WaargenomenUitvoerder& o) const noexcept { return binnen == o.binnen; }

    asio::execution_context& query(asio::execution::context_t) const noexcept {
        return asio::query(binnen, asio::execution::context);
    }
    static constexpr asio::execution::blocking_t query(asio::execution::blocking_t) noexcept {
        return asio::execution::blocking.never;
    }
    WaargenomenUitvoerder require(asio::execution::blocking_t::never_t) const { return *this; }

    template <class F>
    void execute(F&& f) const {
        binnen.execute(std::forward<F>(f));
        if (binnen.running_in_this_thread()) return;
        std::unique_lock s(w->slot);
        w->wek.wait_for(s, std::chrono::seconds(5), [&] { return w->weg; });
    }
};

// A command answers from the client's runtime while its own task is still
// returning; whatever that task still holds of the client's runtime then
// outlives it when the client ends first (as a test's device or the program's
// end may do).
TEST(SyncOpdracht, AnAnsweredCommandHoldsNothingOfTheClientsRuntime) {
    Waarneming w;
    AppOpstelling app;
    asio::thread_pool pool(1);
    {
        NetOpties o;
        o.basis = "http://127.0.0.1:9";
        auto ex = WaargenomenUitvoerder(asio::require(pool.get_executor(), asio::execution::blocking.never), &w);
        auto net = std::make_shared<Net>(app.gedeeld, asio::any_io_executor(ex), std::move(o));
        SyncCel cel;
        cel.zet(net);
        app.omgeving.sync = &cel;
        // Not linked: the body asks nothing of the service and ends at once.
        EXPECT_EQ(app.roep("verlaat_vuur"), Uitslag(Json()));
        {
            std::lock_guard s(w.slot);
            w.weg = true;
        }
        w.wek.notify_all();
        app.looptijd.wacht();  // the command's task has returned
        std::lock_guard s(w.slot);
        EXPECT_EQ(w.na_weg, 0) << "the command's task let go of the client's runtime after its answer";
        app.omgeving.sync = nullptr;
    }
    pool.join();
}

}  // namespace
}  // namespace zindra::app::test
