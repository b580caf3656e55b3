// The guard as the application wires it, end to end: a locked site in the
// front tab of a simulated browser goes to a lock-page address that the real
// lock-page server on the loopback interface accepts as signed.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include "app/basis/kortadressen.hpp"
#include "app/slot/slotserver.hpp"
#include "app/slot/wachter.hpp"
#include "tests/app/app_opstelling.hpp"
#include "fakes/nep_bureaublad.hpp"
#include "fakes/nep_gecko.hpp"
#include "fakes/nep_tabs.hpp"
#include "kern/json.hpp"

namespace zindra::app::test {
namespace {

using namespace std::chrono_literals;
using namespace slot;
namespace nep = platform::nep;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

struct Antwoord {
    unsigned status = 0;
    std::string lichaam;
    std::string locatie;
};

Antwoord haal(std::uint16_t poort, const std::string& doel) {
    asio::io_context io;
    beast::tcp_stream s(io);
    s.expires_after(5s);
    s.connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), poort));
    http::request<http::empty_body> v{http::verb::get, doel, 11};
    v.set(http::field::host, "127.0.0.1:" + std::to_string(poort));
    http::write(s, v);
    beast::flat_buffer buf;
    http::response<http::string_body> r;
    http::read(s, buf, r);
    return {r.result_int(), r.body(), std::string(r[http::field::location])};
}

// The guard over one simulated desktop, wired as the application wires it.
struct Proef {
    nep::NepBureaublad& bureau;
    std::shared_ptr<Wachter> w;
    Wachtergeheugen m{4242, {}, {}, {}};
    template <class Bureau>
    Proef(AppOpstelling& app, Bureau& n) : bureau(n.bureau), w(std::make_shared<Wachter>(app.gedeeld, n.platform)) {
        w->toon_schild = [](toestand::SchildDoel) { FAIL() << "a tab that can be redirected needs no lock window"; };
        w->haal_app_terug = [](toestand::BedekteApp) {};
        koppel_slotpagina(*w);
    }
    void ronde() {
        bureau.verstrijk(2s);
        wachter_ronde(*w, m);
    }
};

// The lock page at `adres` loads, and its state request with the address's
// own query is trusted.
void server_neemt_aan(AppOpstelling& app, std::uint16_t poort, const std::string& adres) {
    std::string begin = "http://127.0.0.1:" + std::to_string(poort) + "/slot?";
    ASSERT_TRUE(adres.starts_with(begin)) << adres;
    EXPECT_NE(adres.find("terug=https%3A%2F%2Fwww.youtube.com%2Fwatch%3Fv%3D1"), std::string::npos) << adres;
    EXPECT_EQ(haal(poort, adres.substr(adres.find("/slot?"))).status, 200u);
    auto staat = haal(poort, "/api/slot?t=" + std::string(app.ctx.slotTokenCel.lees()) + "&" + adres.substr(begin.size()));
    ASSERT_EQ(staat.status, 200u);
    auto json = kern::json_lees(staat.lichaam);
    ASSERT_TRUE(json) << staat.lichaam;
    EXPECT_EQ(*json->zoek("vertrouwd"), kern::Json(true)) << staat.lichaam;
}

struct WachterSlotpagina : ::testing::Test {
    AppOpstelling app;
    std::shared_ptr<Slotserver> server;
    void SetUp() override {
        app.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.sites = {"youtube.com"}; });
        SlotserverOpties opties;
        opties.poort = 0;  // tests run side by side: never the fixed port
        server = Slotserver::start(app.gedeeld, {}, opties);
        ASSERT_NE(server->poort(), 0);
    }
};

// The short address is typed into the address bar and leads there.
TEST_F(WachterSlotpagina, ABrowserBehindTheTabServiceGoesToALockPageTheServerAccepts) {
    nep::NepLinuxPlatform n;
    n.bureau.processen[5] = nep::linux_proces(app.map.pad, 5, nep::firefox_esr);
    n.bureau.voor = 5;
    n.tabs.adres = "https://www.youtube.com/watch?v=1";
    Proef proef(app, n);
    proef.ronde();
    auto k = n.tabs.veld.find("/k/");
    ASSERT_NE(k, std::string::npos) << n.tabs.veld;
    EXPECT_EQ(n.tabs.adres, n.tabs.veld);
    auto kort = haal(server->poort(), n.tabs.veld.substr(k));
    ASSERT_EQ(kort.status, 303u);
    server_neemt_aan(app, server->poort(), kort.locatie);

    // A site that is not locked is left alone.
    n.tabs.adres = "https://example.org/";
    n.tabs.stappen.clear();
    proef.ronde();
    EXPECT_TRUE(n.tabs.stappen.empty());
}

TEST_F(WachterSlotpagina, TheShortAddressLeadsToTheSignedLockPage) {
    nep::NepLinuxPlatform n;
    Proef proef(app, n);
    Slotbeeld b;
    b.poort = server->poort();
    Oordeel o{true, false, "youtube.com", "https://www.youtube.com/watch?v=1"};
    auto adres = proef.w->slotpagina_adres(b, o);
    auto kort = proef.w->kort_adres(b, adres);
    std::string begin = "http://127.0.0.1:" + std::to_string(b.poort) + "/k/";
    ASSERT_TRUE(kort.starts_with(begin)) << kort;
    EXPECT_EQ(kort.size(), begin.size() + basis::Kortadressen::sleutel_lengte);
    EXPECT_EQ(proef.w->kort_adres(b, adres), kort) << "the same address keeps its key";

    auto r = haal(b.poort, kort.substr(kort.find("/k/")));
    EXPECT_EQ(r.status, 303u);
    EXPECT_EQ(r.locatie, adres);
    server_neemt_aan(app, b.poort, adres);
    EXPECT_EQ(haal(b.poort, "/k/onbekend").status, 404u);
    EXPECT_EQ(haal(b.poort, "/k/").status, 404u);
}

// The macOS-shaped back end's own road: a Gecko browser driven through its
// accessibility elements.
TEST_F(WachterSlotpagina, AMacShapedGeckoBrowserGoesToTheLockPageThroughTheAddressBar) {
    nep::GeckoOpstelling g("https://www.youtube.com/watch?v=1");
    Proef proef(app, g.n);
    proef.ronde();
    server_neemt_aan(app, server->poort(), g.adres());
}

}  // namespace
}  // namespace zindra::app::test
