// The lock-page server over real loopback HTTP.
#include "tests/steun/log_opname.hpp"
#include "app/slot/slotserver.hpp"

#include <gtest/gtest.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "app/basis/log.hpp"
#include "app/slot/slotadres.hpp"
#include "tests/app/app_opstelling.hpp"
#include "kern/json.hpp"

using namespace zindra::app;
using namespace zindra::app::slot;
using namespace std::chrono_literals;
namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
namespace kern = zindra::kern;

namespace {

// Must equal the slotToken in the test setup: the page is expected to contain it, and signatures
// made with it are expected to be accepted.
const std::string token = "0123456789abcdef0123456789abcdef";

// A reply that did not arrive is shown as status 0 with gesloten set, so a test fails on a
// comparison and not on an exception.
struct Reactie {
    int status = 0;
    std::string kop;  // status line and headers
    std::string lichaam;
    bool gesloten = false;  // the server closed the connection after it

    // The name is matched with its capitals as given. The leading line break ties it to the start
    // of a header line, so it is not found inside another header's value.
    std::string veld(std::string_view naam) const {
        std::string zoek = "\r\n" + std::string(naam) + ": ";
        auto i = kop.find(zoek);
        if (i == std::string::npos) return "<geen>";
        i += zoek.size();
        return kop.substr(i, kop.find("\r\n", i) - i);
    }
    // A body that does not parse becomes a JSON string, so reading it does not throw.
    kern::Json json() const { return kern::json_lees(lichaam).value_or(kern::Json("<geen json>")); }
};

// A raw HTTP client with time limits, so a faulty server fails a test
// instead of hanging it.
class Client {
public:
    // A refused connection throws and so ends the test at once.
    explicit Client(std::uint16_t poort) {
        s_.expires_after(5s);
        s_.connect(tcp::endpoint(asio::ip::address_v4::loopback(), poort));
    }
    void stuur(std::string_view tekst) { asio::write(s_.socket(), asio::buffer(tekst)); }
    // Closes one direction only: the server sees the end of the input, and its reply can still be
    // read.
    void sluit_schrijfkant() { s_.socket().shutdown(tcp::socket::shutdown_send); }

    // Takes one reply off the stream. Bytes beyond it stay in buf_ for the next call, which lets a
    // test read several replies from one connection.
    Reactie lees(std::chrono::milliseconds limiet = 5s) {
        Reactie r;
        auto ec = stap(limiet, [&](auto klaar) {
            asio::async_read_until(s_, asio::dynamic_buffer(buf_), "\r\n\r\n", klaar);
        });
        if (ec) {
            r.gesloten = true;
            return r;
        }
        // The read may run past the blank line, so what follows the head is already the start of
        // the body.
        auto eind = buf_.find("\r\n\r\n") + 4;
        r.kop = buf_.substr(0, eind);
        buf_.erase(0, eind);
        // In "HTTP/1.1 200 OK" the status begins at index 9.
        r.status = std::stoi(r.kop.substr(9, 3));
        std::string cl = r.veld("Content-Length");
        if (cl != "<geen>") {
            std::size_t n = std::stoul(cl);
            // The body may have arrived together with the head. Without this check the unsigned n
            // - buf_.size() could wrap around to a huge count.
            if (buf_.size() < n)
                stap(limiet, [&](auto klaar) {
                    asio::async_read(s_, asio::dynamic_buffer(buf_), asio::transfer_exactly(n - buf_.size()), klaar);
                });
            r.lichaam = buf_.substr(0, n);
            buf_.erase(0, std::min(n, buf_.size()));
        }
        // Waits for the end only when the head announces it; on a connection that stays open this
        // would last the whole limit.
        if (r.veld("Connection") == "close" || r.veld("Connection") == "upgrade") r.gesloten = dicht(limiet);
        return r;
    }

    // True when the server closes the connection within the limit.
    bool dicht(std::chrono::milliseconds limiet = 5s) {
        // End of file or a reset means closed. A timeout counts as still open, and so does a byte
        // of data, which is then consumed and lost to lees.
        char c;
        auto ec = stap(limiet, [&](auto klaar) { s_.async_read_some(asio::buffer(&c, 1), klaar); });
        return ec == asio::error::eof || ec == asio::error::connection_reset;
    }

private:
    // Runs one asynchronous operation to its end and gives its error code. The time limit of a
    // Beast stream works on asynchronous operations only, which is why reads go through here. The
    // handler keeps a reference to uit, valid because run() does not return before the operation
    // is finished.
    template <class Begin>
    beast::error_code stap(std::chrono::milliseconds limiet, Begin begin) {
        beast::error_code uit = asio::error::operation_aborted;
        s_.expires_after(limiet);
        begin([&uit](beast::error_code ec, std::size_t) { uit = ec; });
        // A run that ended for lack of work leaves the context stopped; without a restart the next
        // run would return at once and the operation would not be carried out.
        io_.restart();
        io_.run();
        return uit;
    }

    // Declared before the stream, which is built on it and must be destroyed first.
    asio::io_context io_;
    beast::tcp_stream s_{io_};
    // Bytes received but not yet handed out; kept between calls of lees.
    std::string buf_;
};

// The server is declared after app and the key handler, so the fixture lets go of it before they
// are destroyed. The counter is atomic because the workers raise it on their own threads.
struct SlotserverTest : ::testing::Test {
    test::AppOpstelling app;
    std::atomic<int> sleutels{0};
    std::function<void()> bij_sleutel = [this] { ++sleutels; };
    std::shared_ptr<Slotserver> server;
    std::uint16_t poort = 0;

    void start(SlotserverOpties o = {}) {
        o.poort = 0;  // tests run side by side: never the fixed port
        // A limit left at its default counts as not chosen and becomes 2 s, to keep the tests
        // short. A test that needs another limit sets it before calling start.
        if (o.tijdslimiet == SlotserverOpties{}.tijdslimiet) o.tijdslimiet = 2s;
        if (o.koplimiet == SlotserverOpties{}.koplimiet) o.koplimiet = 2s;
        // The lambda looks up bij_sleutel at each call, so a test can still replace the handler
        // after the server has started.
        server = Slotserver::start(app.gedeeld, [this] { bij_sleutel(); }, o);
        poort = server->poort();
        // A failed ASSERT leaves this function only; the test that called it goes on.
        ASSERT_NE(poort, 0);
    }

    std::string host() const { return "127.0.0.1:" + std::to_string(poort); }

    // Opens a new connection for each request. Lines in extra must each end in "\r\n", because the
    // last "\r\n" added here is the blank line that closes the head.
    Reactie vraag(std::string_view methode, std::string_view doel, std::string extra = "") {
        Client c(poort);
        c.stuur(std::string(methode) + " " + std::string(doel) + " HTTP/1.1\r\nHost: " + host() + "\r\n" + extra + "\r\n");
        return c.lees();
    }

    Reactie staat(std::string_view query) { return vraag("GET", "/api/slot?" + std::string(query)); }

    // The length is taken from the body itself, so requests with a wrong length have to be written
    // by hand.
    Reactie actie(std::string_view lichaam) {
        Client c(poort);
        c.stuur("POST /api/actie HTTP/1.1\r\nHost: " + host() + "\r\nContent-Type: application/json\r\nContent-Length: " +
                std::to_string(lichaam.size()) + "\r\n\r\n" + std::string(lichaam));
        return c.lees();
    }
    static std::string actie_lichaam(std::string_view soort, std::string_view wat) {
        return "{\"t\":\"" + token + "\",\"actie\":\"" + std::string(wat) + "\",\"soort\":\"" + std::string(soort) +
               "\",\"naam\":\"x\",\"h\":\"\"}";
    }
};

}  // namespace

TEST_F(SlotserverTest, OnlyThePageAndFontAreServedWithFixedHeaders) {
    start();
    auto sleutel = app.gedeeld.context().slotKort.bewaar("http://127.0.0.1:" + std::to_string(poort) + "/slot?soort=slot");
    // The table below keeps a pointer into this string, so it must live as long as the table.
    auto kort = std::string(basis::Kortadressen::pad) + sleutel;
    // Paths are compared literally: a slash at the end, a capital or "%73" for "s" each give 404.
    // The method counts too, so HEAD on the page is refused.
    struct {
        const char* methode;
        const char* doel;
        int status;
        const char* type;
    } gevallen[] = {
        {"GET", "/slot?soort=slot&naam=x", 200, "text/html; charset=utf-8"},
        {"GET", "/rust", 200, "text/html; charset=utf-8"},
        {"GET", "/nunito.woff2", 200, "font/woff2"},
        {"GET", "/slot/", 404, "text/plain; charset=utf-8"},
        {"GET", "/Slot", 404, "text/plain; charset=utf-8"},
        {"GET", "/%73lot", 404, "text/plain; charset=utf-8"},
        {"HEAD", "/slot", 404, "text/plain; charset=utf-8"},
        {"GET", "/api/actie", 404, "text/plain; charset=utf-8"},
        {"POST", "/slot", 404, "text/plain; charset=utf-8"},
        {"GET", kort.c_str(), 303, nullptr},  // the short address leads on, with no body
    };
    for (const auto& g : gevallen) {
        auto r = vraag(g.methode, g.doel);
        SCOPED_TRACE(std::string(g.methode) + " " + g.doel);
        EXPECT_EQ(r.status, g.status);
        if (g.type) {
            EXPECT_EQ(r.veld("Content-Type"), g.type);
        }
        // These headers are checked for each row, so the 404 and the redirect must carry them as
        // well as the page.
        EXPECT_EQ(r.veld("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(r.veld("X-Frame-Options"), "DENY");
        EXPECT_EQ(r.veld("Referrer-Policy"), "no-referrer");
        // Everything is shut by default. Inline script and style are let through, so the page
        // carries its own, while the font and requests may go to the page's own origin.
        EXPECT_EQ(r.veld("Content-Security-Policy"),
                  "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; font-src 'self'; "
                  "connect-src 'self'; img-src data:; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
        // Without such a header a browser does not let another site's script read the replies, and
        // the page contains the token.
        EXPECT_EQ(r.kop.find("Access-Control"), std::string::npos);
        // The font may be kept for a year; the page and the other replies may not be stored.
        EXPECT_EQ(r.veld("Cache-Control"), std::string(g.doel) == "/nunito.woff2" ? "max-age=31536000, immutable" : "no-store");
        if (g.status == 404) {
            EXPECT_EQ(r.lichaam, "404");
        }
    }
    // The token must have taken the place of the marker in the page.
    auto pagina = vraag("GET", "/slot");
    EXPECT_NE(pagina.lichaam.find(token), std::string::npos);
    EXPECT_EQ(pagina.lichaam.find("__GEHEIM__"), std::string::npos);
    // A WOFF2 file begins with these four characters.
    EXPECT_EQ(vraag("GET", "/nunito.woff2").lichaam.substr(0, 4), "wOF2");
}

TEST_F(SlotserverTest, HostMustNameTheLoopbackWithOurPort) {
    start();
    std::string p = std::to_string(poort);
    // The comparison is exact: without the port, with another port, in capitals or with a space it
    // fails. A foreign name that resolves to the loopback address still arrives here as its own
    // name and gets 403.
    struct {
        std::string host;  // empty: no Host header
        int status;
    } gevallen[] = {
        {"127.0.0.1:" + p, 200}, {"localhost:" + p, 200},   {"127.0.0.1", 403},
        {"127.0.0.1:1", 403},    {"LOCALHOST:" + p, 403},   {"127.0.0.1: " + p, 403},
        {"evil.example:" + p, 403}, {"", 403},
    };
    for (const auto& g : gevallen) {
        Client c(poort);
        // Written by hand, because vraag would add a valid Host header.
        c.stuur("GET /slot HTTP/1.1\r\n" + (g.host.empty() ? std::string() : "Host: " + g.host + "\r\n") + "\r\n");
        auto r = c.lees();
        EXPECT_EQ(r.status, g.status) << g.host;
        if (g.status == 403) {
            EXPECT_EQ(r.lichaam, "403") << g.host;
        }
    }
}

TEST_F(SlotserverTest, StateNeedsTheTokenAndTrustsOnlyASignedQuery) {
    app.zet([](toestand::Toestand& t, kern::Moment) { t.werkstaat.staat.streak = 12; });
    start();
    // A wrong token, an empty one, none at all, and the right one with a character too many.
    for (std::string q : std::vector<std::string>{"t=fout&soort=slot&naam=YouTube", "t=&soort=slot", "soort=slot", "t=" + token + "x"}) {
        auto r = staat(q);
        EXPECT_EQ(r.status, 403) << q;
        EXPECT_EQ(r.lichaam, R"({"fout":"geen-toegang"})") << q;
    }
    // The token alone gives an answer, but without a signature the name from the query is not
    // used: the title speaks of "Deze website".
    auto zonder = staat("t=" + token + "&soort=slot&naam=YouTube").json();
    EXPECT_EQ(*zonder.zoek("vertrouwd"), kern::Json(false));
    EXPECT_NE(zonder.zoek("tekst")->zoek("titel")->als_tekst().find("Deze website"), std::string::npos);

    std::string h = onderteken(token, "slot", "YouTube", "");
    // Empty parts between "&" are skipped, and of two values for h the first one counts.
    auto r = staat("&&t=" + token + "&soort=slot&naam=YouTube&h=" + h + "&h=fout");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.veld("Content-Type"), "application/json; charset=utf-8");
    auto met = r.json();
    EXPECT_EQ(*met.zoek("vertrouwd"), kern::Json(true));
    EXPECT_NE(met.zoek("tekst")->zoek("titel")->als_tekst().find("YouTube"), std::string::npos);
    // Keys in their order, figures from the state at the fake clock.
    std::vector<std::string> volgorde;
    for (const auto& [k, w] : met.als_object()) volgorde.push_back(k);
    EXPECT_EQ(volgorde, (std::vector<std::string>{"tekst", "vertrouwd", "nu", "brandt", "rondeStart", "rondeEinde", "vlamSchaal"}));
    EXPECT_EQ(*met.zoek("nu"), kern::Json(test::middag));
    EXPECT_EQ(*met.zoek("brandt"), kern::Json(false));
    EXPECT_TRUE(met.zoek("rondeStart")->is_null());
    EXPECT_NE(r.lichaam.find("\"vlamSchaal\":1.33"), std::string::npos) << r.lichaam;

    // A name decoded from "+", "%20" and an undecodable "%zz"; a wrong return address spoils the signature.
    std::string h2 = onderteken(token, "slot", "a b c%zz", "");
    // The signature is checked against the decoded name, so both kinds of space fit the same
    // signature.
    EXPECT_EQ(*staat("t=" + token + "&soort=slot&naam=a+b%20c%zz&h=" + h2).json().zoek("vertrouwd"), kern::Json(true));
    EXPECT_EQ(*staat("t=" + token + "&soort=slot&naam=YouTube&terug=x&h=" + h).json().zoek("vertrouwd"), kern::Json(false));
}

TEST_F(SlotserverTest, FlameScaleFollowsTheStreak) {
    start();
    // The figures fit 0.7 plus 0.09 for each step of the streak: 1 gives 0.79 and 7 gives 1.33. A
    // negative streak stays at 0.7, and the streak of 12 in the test above also gives 1.33, so the
    // scale is bounded on both sides. The long fractions are how doubles come out in print.
    struct {
        std::int64_t streak;
        const char* schaal;
    } gevallen[] = {{-4, "0.7"}, {1, "0.7899999999999999"}, {2, "0.8799999999999999"}, {7, "1.33"}};
    for (const auto& g : gevallen) {
        app.zet([&](toestand::Toestand& t, kern::Moment) { t.werkstaat.staat.streak = g.streak; });
        auto r = staat("t=" + token);
        // The closing brace marks the end of the number; without it "0.7" would also be found in
        // "0.7899999999999999".
        EXPECT_NE(r.lichaam.find(std::string("\"vlamSchaal\":") + g.schaal + "}"), std::string::npos) << r.lichaam;
    }
    // A round whose end has passed does not burn, even before a tick moves the phase on.
    app.gedeeld.zonder_vastleggen([](toestand::Toestand& t) {
        // The fake clock stands at middag, exactly the end of the round, so the end itself no
        // longer burns. The reply still gives that end.
        t.werkstaat.staat.phase = kern::Fase::Burning;
        t.werkstaat.staat.roundStartedAt = test::middag - 60'000;
        t.werkstaat.staat.roundEndsAt = test::middag;
    });
    auto r = staat("t=" + token).json();
    EXPECT_EQ(*r.zoek("brandt"), kern::Json(false));
    EXPECT_EQ(*r.zoek("rondeEinde"), kern::Json(test::middag));
}

TEST_F(SlotserverTest, AnEmptyTokenRefusesEverything) {
    app.gedeeld.zonder_vastleggen([](toestand::Toestand& t) { t.voorkeuren.slotToken.clear(); });
    start();
    // An empty parameter equals the empty token, yet it must not count as a match.
    EXPECT_EQ(staat("t=").status, 403);
    EXPECT_EQ(staat("t=" + token).status, 403);
    EXPECT_EQ(actie(R"({"t":"","actie":"ontsteek"})").status, 403);
}

TEST_F(SlotserverTest, ConnectionsStayOpenButAnUnreadBodyClosesThem) {
    start();
    Client c(poort);
    // Two requests in one write: the second must be kept while the first is answered, and the
    // replies come in the same order.
    c.stuur("GET /rust HTTP/1.1\r\nHost: " + host() + "\r\n\r\nGET /nunito.woff2 HTTP/1.1\r\nHost: " + host() + "\r\n\r\n");
    EXPECT_EQ(c.lees().status, 200);
    auto tweede = c.lees();
    EXPECT_EQ(tweede.status, 200);
    EXPECT_EQ(tweede.veld("Content-Type"), "font/woff2");

    // A body of 2000 bytes that will never be read: the bare status line, then the connection goes.
    Client groot(poort);
    groot.stuur("GET /elders HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 2000\r\n\r\n");
    auto r = groot.lees();
    // The head has no Content-Length, so lees takes no body and goes straight on to wait for the
    // close.
    EXPECT_EQ(r.kop, "HTTP/1.1 404 Not Found\r\nConnection: upgrade\r\nUpgrade: \r\n\r\n");
    EXPECT_TRUE(r.gesloten);

    Client kapot(poort);
    // HTTP does not allow a space between a header's name and its colon.
    kapot.stuur("GET /slot HTTP/1.1\r\nHost : x\r\n\r\n");
    EXPECT_EQ(kapot.lees().status, 400);
}

TEST_F(SlotserverTest, ASlowClientHoldsNobodyUpAndIsDropped) {
    start();
    Client traag(poort);
    // The head breaks off inside a header name, so the server has to go on waiting for it.
    traag.stuur("GET /slot HTTP/1.1\r\nHo");
    // Others are served meanwhile, at once.
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(vraag("GET", "/rust").status, 200);
    // One second is less than the 2 s limit, so the reply cannot have waited until the slow client
    // was dropped.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
    // After the time limit the slow one is dropped.
    EXPECT_TRUE(traag.dicht(5s));
}

TEST_F(SlotserverTest, ATakenPortGivesAnother) {
    asio::io_context io;
    // The system picks a free port and this acceptor holds it during the whole test, so the server
    // finds its first choice taken.
    tcp::acceptor bezet(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    std::uint16_t genomen = bezet.local_endpoint().port();
    LogOpname log;
    SlotserverOpties o;
    o.poort = genomen;
    // Started directly, because the fixture's start would replace the port by 0.
    auto s = Slotserver::start(app.gedeeld, {}, o);
    EXPECT_NE(s->poort(), 0);
    EXPECT_NE(s->poort(), genomen);
    // The state must carry the port really in use, not the one asked for.
    EXPECT_EQ(app.toestand().slotPoort, s->poort());
    EXPECT_TRUE(log.bevat("slotpagina op poort " + std::to_string(s->poort())));
}

TEST_F(SlotserverTest, NoPortAtAllGivesPortZeroAndLogsTheFailure) {
    LogOpname log;
    SlotserverOpties o;
    o.adres = asio::ip::make_address_v4("192.0.2.1");  // no address of this machine
    auto s = Slotserver::start(app.gedeeld, {}, o);
    // The start still gives a server object, with port 0 in place of an exception.
    EXPECT_EQ(s->poort(), 0);
    EXPECT_EQ(app.toestand().slotPoort, 0);
    EXPECT_TRUE(log.bevat("slotpagina op poort 0"));
    bool fout = false;
    // The reason after the colon comes from the system, so only the start of the message is
    // compared.
    for (const auto& r : log.regels())
        fout |= r.niveau == basis::Niveau::Fout && r.doel == "zindra_lib::slotserver" && r.bericht.starts_with("de slotpagina kon niet starten: ");
    EXPECT_TRUE(fout);
}

TEST_F(SlotserverTest, ActionsNeedAValidContentLength) {
    start();
    // A length that is missing, negative, malformed or too large for an integer gives 411. Blanks
    // around the number and a leading "+" are accepted: the body with its three spaces is 9 + 3 =
    // 12 bytes, and the 403 shows that it was read and then refused for its token. 4096 is the
    // largest length accepted.
    struct {
        std::string lengte;  // empty: no Content-Length
        std::string lichaam;
        int status;
    } gevallen[] = {
        {"", "", 411},
        {"-1", "", 411},
        {"12abc", "", 411},
        {"+", "", 411},
        {"99999999999999999999", "", 411},
        {" 12 ", R"({"t":"x"}   )", 403},  // read and refused by a worker
        {"+12", R"({"t":"x"}   )", 403},
        {"4096", std::string(4096, ' '), 403},
    };
    for (const auto& g : gevallen) {
        Client c(poort);
        // The header name is in small letters here, so it must be recognised whatever its
        // capitals.
        c.stuur("POST /api/actie HTTP/1.1\r\nHost: " + host() + "\r\n" +
                (g.lengte.empty() ? std::string() : "content-length:" + g.lengte + "\r\n") + "\r\n" + g.lichaam);
        auto r = c.lees();
        EXPECT_EQ(r.status, g.status) << g.lengte;
    }
    // Too large: refused before the body is read, and the connection closes.
    Client c(poort);
    c.stuur("POST /api/actie HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 4097\r\n\r\n");
    auto r = c.lees();
    EXPECT_EQ(r.kop, "HTTP/1.1 413 Payload Too Large\r\nConnection: upgrade\r\nUpgrade: \r\n\r\n");
    EXPECT_TRUE(r.gesloten);
    // A chunked body has no length.
    Client k(poort);
    k.stuur("POST /api/actie HTTP/1.1\r\nHost: " + host() + "\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n");
    EXPECT_EQ(k.lees().status, 411);
}

TEST_F(SlotserverTest, ActionsSpendAtMostFiveMinutesOfCreditAndNeverWhileTheRoundBurns) {
    app.zet([](toestand::Toestand& t, kern::Moment) { t.werkstaat.staat.tegoedSeconds = 600; });
    start();
    // For the kind "vangnet" credit buys nothing, and none is taken.
    EXPECT_EQ(actie(actie_lichaam("vangnet", "ontgrendel")).lichaam, R"({"ok":false,"open":false})");
    EXPECT_EQ(app.staat().tegoedSeconds, 600);
    // Of the 600 seconds 300 are spent, which leaves 300.
    EXPECT_EQ(actie(actie_lichaam("slot", "ontgrendel")).lichaam, R"({"ok":true,"open":true})");
    EXPECT_EQ(app.staat().tegoedSeconds, 300);  // at most 300 s at a time
    EXPECT_EQ(actie(actie_lichaam("slot", "ontgrendel")).lichaam, R"({"ok":true,"open":true})");
    EXPECT_EQ(app.staat().tegoedSeconds, 300);  // already open: nothing more spent
    // An unknown action is answered with ok false, not with an error status.
    EXPECT_EQ(actie(actie_lichaam("slot", "dans")).lichaam, R"({"ok":false,"open":false})");

    auto r = actie(actie_lichaam("slot", "sleutel"));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.veld("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(r.lichaam, R"({"ok":true,"open":false})");
    EXPECT_EQ(sleutels.load(), 1);

    // Ends the open time bought above before the round is lit.
    app.zet([](toestand::Toestand& t, kern::Moment) { t.werkstaat.staat.scrollEndsAt.reset(); });
    EXPECT_EQ(actie(actie_lichaam("slot", "ontsteek")).lichaam, R"({"ok":true,"open":false})");
    EXPECT_EQ(*staat("t=" + token).json().zoek("brandt"), kern::Json(true));
    // The round burns already, so it cannot be lit a second time.
    EXPECT_EQ(actie(actie_lichaam("slot", "ontsteek")).lichaam, R"({"ok":false,"open":false})");
    // Credit cannot be spent while the round burns.
    EXPECT_EQ(actie(actie_lichaam("slot", "ontgrendel")).lichaam, R"({"ok":false,"open":false})");

    // No JSON, no object, no token, a token that is not a string and an empty one all get the same
    // 403, so the reply does not tell which of them was wrong.
    for (std::string_view slecht : {"geen json", "[1]", "{}", R"({"t":5,"actie":"ontsteek"})", R"({"t":"","actie":"ontsteek"})"}) {
        auto w = actie(slecht);
        EXPECT_EQ(w.status, 403) << slecht;
        EXPECT_EQ(w.lichaam, R"({"fout":"geen-toegang"})") << slecht;
    }
}

TEST_F(SlotserverTest, StrictChipsKeepThePageFromLightingTheFlame) {
    app.zet([](toestand::Toestand& t, kern::Moment) {
        t.werkstaat.staat.config.strictChips = true;
        t.werkstaat.staat.knownRoles = {"haard"};
    });
    start();
    // The token is right, so this is a refusal by the rules of the state and not a 403.
    EXPECT_EQ(actie(actie_lichaam("slot", "ontsteek")).lichaam, R"({"ok":false,"open":false})");
    EXPECT_NE(app.staat().phase, kern::Fase::Burning);
}

TEST_F(SlotserverTest, AMissingBodyIsRefusedAndExpectContinueIsHonoured) {
    start();
    // The client announces 50 bytes, sends 10 and stops sending.
    Client c(poort);
    c.stuur("POST /api/actie HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 50\r\n\r\n0123456789");
    // With this the server sees at once that the other 40 bytes will not come; otherwise it would
    // wait for them until its time limit.
    c.sluit_schrijfkant();
    auto r = c.lees();
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.lichaam, R"({"fout":"lichaam"})");

    // A client that waits for "100 Continue" gets it, then its answer.
    std::string lichaam = actie_lichaam("slot", "sleutel");
    Client d(poort);
    d.stuur("POST /api/actie HTTP/1.1\r\nHost: " + host() + "\r\nExpect: 100-continue\r\nContent-Length: " +
            std::to_string(lichaam.size()) + "\r\n\r\n");
    // The interim reply is a head without a body, so lees stops after it and the next call reads
    // the real answer.
    EXPECT_EQ(d.lees().status, 100);
    d.stuur(lichaam);
    EXPECT_EQ(d.lees().lichaam, R"({"ok":true,"open":false})");
}

TEST_F(SlotserverTest, AFullQueueRefusesWith503) {
    // binnen counts the workers that have entered the handler, and los lets them go.
    std::atomic<int> binnen{0};
    std::atomic<bool> los{false};
    bij_sleutel = [&] {
        ++binnen;
        // Gives up by itself after 1000 times 10 ms, so the workers come free even if the test
        // stops early.
        for (int i = 0; i < 1000 && !los.load(); ++i) std::this_thread::sleep_for(10ms);
    };
    start();
    std::string lichaam = actie_lichaam("slot", "sleutel");
    auto verzoek = "POST /api/actie HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: " + std::to_string(lichaam.size()) +
                   "\r\n\r\n" + lichaam;
    // Held by pointer because a Client cannot be moved when the vector grows; they must stay
    // alive, or their connections would close.
    std::vector<std::unique_ptr<Client>> wachtend;
    // Four workers busy with an action; then the 16 places fill.
    for (int i = 0; i < 4; ++i) {
        wachtend.push_back(std::make_unique<Client>(poort));
        wachtend.back()->stuur(verzoek);
    }
    // Waits at most 2 s until all four workers are inside the handler. Until then a free worker
    // could take a request meant to fill the queue, and the count of places would be wrong.
    for (int i = 0; i < 200 && binnen.load() < 4; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(binnen.load(), 4);
    for (int i = 0; i < 16; ++i) {
        wachtend.push_back(std::make_unique<Client>(poort));
        wachtend.back()->stuur(verzoek);
    }
    // Nothing shows from outside that a request is queued, so the server simply gets some time.
    std::this_thread::sleep_for(300ms);
    // With 4 busy and 16 waiting, this is the 21st request and finds no place.
    Client te_veel(poort);
    te_veel.stuur(verzoek);
    auto r = te_veel.lees();
    EXPECT_EQ(r.status, 503);
    EXPECT_TRUE(r.gesloten);
    // The page and its state are still served meanwhile.
    EXPECT_EQ(vraag("GET", "/rust").status, 200);
    // The workers must be let go before the replies are read, because lees gives up after 5 s.
    los = true;
    // All 20 accepted requests are still answered; the refusal cost none of them its place.
    for (auto& c : wachtend) EXPECT_EQ(c->lees().status, 200);
}

TEST_F(SlotserverTest, StalledBodiesKeepNoWorkerBusy) {
    start();
    // More stalled bodies than workers and places: each read within the head's limit, by no worker.
    std::vector<std::unique_ptr<Client>> traag;
    // 24 is more than the 4 workers and 16 places together, so if stalled bodies took them, the
    // action below would be refused or late.
    for (int i = 0; i < 24; ++i) {
        traag.push_back(std::make_unique<Client>(poort));
        traag.back()->stuur("POST /api/actie HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 100\r\n\r\n{");
    }
    std::this_thread::sleep_for(200ms);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(actie(actie_lichaam("slot", "sleutel")).lichaam, R"({"ok":true,"open":false})");
    // Less than the 2 s limit, so the answer did not wait for the stalled clients to be dropped.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
    EXPECT_TRUE(traag.front()->dicht(5s));
}

TEST_F(SlotserverTest, HalfRequestsMakeWayForTheUser) {
    SlotserverOpties o;
    // A small maximum, so that eight connections fill every place.
    o.max_verbindingen = 8;
    start(o);
    // Every place taken by half a request line: the one waiting longest makes way.
    std::vector<std::unique_ptr<Client>> half;
    for (int i = 0; i < 8; ++i) {
        half.push_back(std::make_unique<Client>(poort));
        half.back()->stuur("GET /sl");
    }
    std::this_thread::sleep_for(200ms);
    // Several rounds, because one place coming free by chance would satisfy a single request. Each
    // has to be answered within 1 s, before the 2 s limit could clear the half requests.
    for (int ronde = 0; ronde < 3; ++ronde) {
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(vraag("GET", "/rust").status, 200);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
    }
    // The first client has waited longest, so it is among those that made way.
    EXPECT_TRUE(half.front()->dicht(1s));
}

TEST_F(SlotserverTest, SlowReadersMakeWayForTheUser) {
    SlotserverOpties o;
    o.tijdslimiet = 9s;  // long enough that waiting it out shows
    o.max_verbindingen = 16;
    start(o);
    // Clients that ask for the font again and again and take nothing: every
    // place is soon held by a reply stuck in a full socket.
    std::string vragen;
    // Together these replies are far larger than the small receive buffer set below, so the
    // server's writes get stuck.
    for (int i = 0; i < 64; ++i) vragen += "GET /nunito.woff2 HTTP/1.1\r\nHost: " + host() + "\r\n\r\n";
    std::vector<int> traag;
    // 40 clients for 16 places, so there are more slow readers than the server can hold.
    for (int i = 0; i < 40; ++i) {
        // A plain socket, because the receive buffer must be set before connecting to count for
        // the connection.
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        int klein = 2048;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &klein, sizeof klein);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(poort);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            continue;  // the server already closed its backlog's excess
        }
        (void)!::send(fd, vragen.data(), vragen.size(), MSG_NOSIGNAL);
        traag.push_back(fd);
    }
    // Gives the replies time to fill the sockets before the user's requests come.
    std::this_thread::sleep_for(500ms);
    for (int ronde = 0; ronde < 3; ++ronde) {
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(vraag("GET", "/rust").status, 200);
        // Far below the limit of 9 s, so a slow reader made way and did not just time out.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
    }
    for (int fd : traag) ::close(fd);
}

TEST_F(SlotserverTest, AnAmbiguousLengthGives400AndCloses) {
    start();
    // With two different lengths, or a length beside chunked encoding, it is unclear where the
    // body ends, and its rest could be taken for the next request. Hence 400 and a closed
    // connection, in whichever order the headers come.
    const char* koppen[] = {
        "Content-Length: 5\r\nContent-Length: 6\r\n",
        "Content-Length: 5\r\ncontent-length: 50\r\n",
        "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n",
        "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n",
    };
    for (const char* k : koppen) {
        // Both paths give 400, so the length is judged before the path is looked at.
        for (const char* doel : {"/api/actie", "/rust"}) {
            Client c(poort);
            c.stuur(std::string("POST ") + doel + " HTTP/1.1\r\nHost: " + host() + "\r\n" + k + "\r\n{\"t\":1}");
            auto r = c.lees();
            EXPECT_EQ(r.status, 400) << k << doel;
            EXPECT_TRUE(r.gesloten) << k << doel;
        }
    }
    // The same length twice is one length.
    std::string lichaam = actie_lichaam("slot", "sleutel");
    std::string n = std::to_string(lichaam.size());
    Client c(poort);
    c.stuur("POST /api/actie HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: " + n + "\r\nContent-Length: " + n +
            "\r\n\r\n" + lichaam);
    EXPECT_EQ(c.lees().status, 200);
}

TEST_F(SlotserverTest, NoSocketIsInheritedByAChildProcess) {
    start();
    Client c(poort);
    c.stuur("GET /rust HTTP/1.1\r\nHost: " + host() + "\r\n\r\n");
    ASSERT_EQ(c.lees().status, 200);  // the server's side stays open
    int gezien = 0;
    // The server runs inside the test process, so its sockets are listed here too.
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        int fd = std::stoi(e.path().filename().string());
        sockaddr_in adres{};
        socklen_t lengte = sizeof adres;
        // Files and other descriptors that are not IPv4 sockets are passed over.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&adres), &lengte) != 0 || adres.sin_family != AF_INET) continue;
        if (ntohs(adres.sin_port) != poort) continue;  // not the server's: a client's end has its own port
        ++gezien;
        // The flag belongs to each descriptor separately, so the accepted connection needs it as
        // well as the listening socket.
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << fd;
    }
    // The exact count also shows that the loop did not pass by finding nothing to check.
    EXPECT_EQ(gezien, 2);  // the listening socket and the accepted connection
}

TEST_F(SlotserverTest, APanicInAWorkerGives500AndTheLoopGoesOn) {
    start();
    LogOpname log;
    // Takes effect although the server is running, because the handler is looked up at each call.
    bij_sleutel = [] { throw std::runtime_error("kapot"); };
    auto r = actie(actie_lichaam("slot", "sleutel"));
    // The exception ends this one request with a bare 500 and does not bring down the process.
    EXPECT_EQ(r.status, 500);
    EXPECT_TRUE(r.lichaam.empty());
    EXPECT_TRUE(log.bevat("slotpagina-werker: deze slag is afgebroken; de lus loopt door"));
    bij_sleutel = [this] { ++sleutels; };
    // Five requests are one more than the four workers, and each must succeed. The counter ends at
    // 5 because the handler that threw did not raise it.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(actie(actie_lichaam("slot", "sleutel")).status, 200);
    EXPECT_EQ(sleutels.load(), 5);
}
