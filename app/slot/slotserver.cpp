#include "app/slot/slotserver.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <expected>
#include <list>
#include <string>
#include <system_error>
#include <vector>

#include "app/basis/kortadressen.hpp"
#include "app/slot/actierij.hpp"
#include "app/basis/bestandsgreep.hpp"
#include "platform/draad.hpp"
#include "app/basis/hartslag.hpp"
#include "app/basis/log.hpp"
#include "app/slot/slotpagina_bestanden.hpp"
#include "app/slot/slotstaat.hpp"
#include "app/slot/slotverzoek.hpp"

namespace zindra::app::slot {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

namespace {

constexpr std::string_view doel = "zindra_lib::slotserver";
constexpr std::size_t max_ongelezen_lichaam = 1024;

// One POST "/api/actie" on its way to a worker: the connection (taken out of
// the acceptor's event loop), its head and its body.
struct ActieVerzoek {
    basis::Bestandsgreep fd;
    Verzoekkop kop;
    std::string lichaam;  // whole: read before the request takes a worker
};

// The WebKit children and every other program we start must not inherit the
// port or a browser's connection.
void sluit_bij_exec(int fd) {
    int vlaggen = ::fcntl(fd, F_GETFD);
    if (vlaggen >= 0) ::fcntl(fd, F_SETFD, vlaggen | FD_CLOEXEC);
}

std::expected<tcp::acceptor, std::string> luister(asio::io_context& io, asio::ip::address_v4 adres, std::uint16_t poort) {
    tcp::acceptor a(io);
    beast::error_code ec;
    tcp::endpoint ep(adres, poort);
    a.open(ep.protocol(), ec);
    if (!ec) sluit_bij_exec(a.native_handle());
    if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) a.bind(ep, ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return std::unexpected(ec.message());
    return a;
}

std::string met_token(std::string_view document, std::string_view token) {
    constexpr std::string_view plek = "__GEHEIM__";
    std::string uit;
    uit.reserve(document.size() + token.size());
    for (std::size_t i = 0;;) {
        std::size_t j = document.find(plek, i);
        uit.append(document.substr(i, j - i));
        if (j == std::string_view::npos) break;
        uit.append(token);
        i = j + plek.size();
    }
    return uit;
}

}  // namespace

struct Slotserver::Binnen {
    Binnen(toestand::Gedeeld g, std::function<void()> o, SlotserverOpties op)
        : gedeeld(std::move(g)), open_sleutel(std::move(o)), opties(op), rij(op.plaatsen), pauze(io) {}

    // Declared before the event loop: the connections it still holds when it
    // is destroyed count themselves off.
    std::size_t verbindingen = 0;  // only touched on the acceptor thread
    struct Aansluiting;
    // Every open connection, the one waiting longest on its client first.
    std::list<std::weak_ptr<Aansluiting>> aansluitingen;  // only touched on the acceptor thread
    toestand::Gedeeld gedeeld;
    std::function<void()> open_sleutel;
    SlotserverOpties opties;
    asio::io_context io{1};
    std::optional<tcp::acceptor> acceptor;
    std::uint16_t poort = 0;
    Actierij<ActieVerzoek> rij;
    asio::steady_timer pauze;
    std::vector<std::unique_ptr<asio::io_context>> werker_io;
    // Their own Draads, not the shell's tasks: the server answers until the
    // shell's registry lets it go, after those tasks have stopped.
    std::vector<platform::Draad> werkers;
    platform::Draad acceptor_draad;
    std::atomic<bool> stoppen{false};
    std::string laatsteAcceptFout;
    std::chrono::steady_clock::time_point laatsteAcceptMoment{};

    struct Uit {
        std::string tekst;
        Verbinding verbinding = Verbinding::OpenHouden;
        bool overgedragen = false;
        std::optional<std::size_t> lichaam = std::nullopt;  // an action whose body is read first, of this length
    };

    Uit behandel(const Verzoekkop& kop);
    Uit geef_aan_werker(Verzoekkop kop, std::string lichaam, beast::tcp_stream& stream);
    bool maak_plaats();
    void accepteer();
    void meld_acceptfout(const std::string& fout);
    void werker(asio::io_context& wio);
    void handel_actie_af(ActieVerzoek& v, asio::io_context& wio);
};

// One connection on the acceptor thread: read a head (within the time limit),
// read an action's body (within the same limit, so a stalled body never holds
// a worker), answer, and read the next head while the connection may stay open.
struct Slotserver::Binnen::Aansluiting : std::enable_shared_from_this<Aansluiting> {
    Aansluiting(Binnen& b, tcp::socket s) : binnen(b), stream(std::move(s)) { ++binnen.verbindingen; }
    ~Aansluiting() {
        --binnen.verbindingen;
        if (plek) binnen.aansluitingen.erase(*plek);
    }

    Binnen& binnen;
    beast::tcp_stream stream;
    std::string buffer;
    std::optional<std::list<std::weak_ptr<Aansluiting>>::iterator> plek;
    bool wacht = false;  // on the client: for a head or a body

    void begin() {
        plek = binnen.aansluitingen.insert(binnen.aansluitingen.end(), weak_from_this());
        lees();
    }

    // From now on the connection waits on its client, to send or to take: at the
    // limit, the one that has waited longest makes way.
    void begin_wachten(std::chrono::milliseconds limiet) {
        wacht = true;
        binnen.aansluitingen.splice(binnen.aansluitingen.end(), binnen.aansluitingen, *plek);
        stream.expires_after(limiet);
    }

    void wacht_op_client() { begin_wachten(binnen.opties.koplimiet); }

    void lees() {
        wacht_op_client();
        asio::async_read_until(stream, asio::dynamic_buffer(buffer, max_kop_bytes), "\r\n\r\n",
                               [self = shared_from_this()](beast::error_code ec, std::size_t n) { self->kop_gelezen(ec, n); });
    }

    void kop_gelezen(beast::error_code ec, std::size_t n) {
        wacht = false;
        if (ec) return sluit();  // gone, too slow, or a head beyond the limit
        auto kop = lees_verzoekkop(std::string_view(buffer).substr(0, n));
        buffer.erase(0, n);
        if (!kop) return schrijf(maak_statusantwoord(400, Verbinding::Sluiten), Verbinding::Sluiten);
        Uit uit;
        if (!basis::bewaak_slag("slotpagina", [&] { uit = binnen.behandel(*kop); }))
            return schrijf(maak_afgebroken(), Verbinding::Sluiten);
        if (uit.lichaam) return lees_lichaam(std::move(*kop), *uit.lichaam);
        schrijf(std::move(uit.tekst), uit.verbinding);
    }

    void lees_lichaam(Verzoekkop kop, std::size_t lengte) {
        auto k = std::make_shared<Verzoekkop>(std::move(kop));
        auto lees_rest = [self = shared_from_this(), k, lengte] {
            self->wacht_op_client();
            std::size_t nog = lengte - std::min(lengte, self->buffer.size());
            asio::async_read(self->stream, asio::dynamic_buffer(self->buffer), asio::transfer_exactly(nog),
                             [self, k, lengte](beast::error_code ec, std::size_t) { self->lichaam_gelezen(ec, std::move(*k), lengte); });
        };
        if (buffer.size() < lengte && wacht_op_doorgaan(*k)) {
            static const std::string doorgaan = "HTTP/1.1 100 Continue\r\n\r\n";
            stream.expires_after(binnen.opties.tijdslimiet);
            asio::async_write(stream, asio::buffer(doorgaan), [self = shared_from_this(), lees_rest](beast::error_code ec, std::size_t) {
                if (ec) return self->sluit();
                lees_rest();
            });
            return;
        }
        lees_rest();
    }

    void lichaam_gelezen(beast::error_code ec, Verzoekkop kop, std::size_t lengte) {
        wacht = false;
        if (ec && ec != asio::error::eof && ec != beast::error::timeout) return sluit();  // dropped
        if (ec || buffer.size() < lengte) {
            kern::Json f = kern::Json::object();
            f.voeg_toe("fout", "lichaam");
            return schrijf(maak_antwoord(400, "application/json; charset=utf-8", kern::json_schrijf(f), Bewaren::Niet,
                                         Verbinding::Sluiten),
                           Verbinding::Sluiten);
        }
        buffer.resize(lengte);  // what follows the body is not read: the connection ends with the answer
        Uit uit;
        if (!basis::bewaak_slag("slotpagina", [&] { uit = binnen.geef_aan_werker(std::move(kop), std::move(buffer), stream); }))
            return schrijf(maak_afgebroken(), Verbinding::Sluiten);
        if (uit.overgedragen) return;
        schrijf(std::move(uit.tekst), Verbinding::Sluiten);
    }

    void schrijf(std::string tekst, Verbinding verbinding) {
        auto t = std::make_shared<std::string>(std::move(tekst));
        // A client that takes its reply slowly holds a place like one that
        // sends slowly, and makes way like it.
        begin_wachten(binnen.opties.tijdslimiet);
        asio::async_write(stream, asio::buffer(*t),
                          [self = shared_from_this(), t, verbinding](beast::error_code ec, std::size_t) {
                              self->wacht = false;
                              // A browser that has gone is no news: nothing is logged.
                              if (ec || verbinding == Verbinding::Sluiten) return self->sluit();
                              self->lees();
                          });
    }

    void sluit() {
        wacht = false;
        beast::error_code ec;
        stream.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream.close();
    }
};

Slotserver::Binnen::Uit Slotserver::Binnen::behandel(const Verzoekkop& kop) {
    // Where a body ends must never be a matter of which field is read.
    if (kop.lengte_dubbelzinnig()) return {maak_statusantwoord(400, Verbinding::Sluiten), Verbinding::Sluiten};
    const std::string* cl = kop.veld("Content-Length");
    std::optional<std::uint64_t> lengte = cl ? lees_lengte(*cl) : std::nullopt;
    // A body we do not read leaves the connection unusable for a next request.
    bool met_lichaam = (cl && lengte != std::uint64_t{0}) || kop.veld("Transfer-Encoding");
    Verbinding verbinding = !kop.houd_open() || met_lichaam ? Verbinding::Sluiten : Verbinding::OpenHouden;
    auto status = [&](unsigned s) -> Uit {
        bool ongelezen = lengte && (*lengte > max_ongelezen_lichaam || (*lengte >= 1 && wacht_op_doorgaan(kop)));
        if (ongelezen) return {maak_overdracht(s), Verbinding::Sluiten};
        return {maak_statusantwoord(s, verbinding), verbinding};
    };
    auto json = [&](const SlotAntwoord& a) -> Uit {
        return {maak_antwoord(a.status, "application/json; charset=utf-8", kern::json_schrijf(a.lichaam), Bewaren::Niet,
                              verbinding),
                verbinding};
    };

    if (!host_klopt(kop, poort)) return status(403);
    std::string_view target = kop.doel;
    std::size_t vraag = target.find('?');
    std::string_view pad = target.substr(0, vraag);
    std::string_view query = vraag == std::string_view::npos ? std::string_view() : target.substr(vraag + 1);

    if (kop.methode == "GET") {
        if (pad == "/slot" || pad == "/rust")
            return {maak_antwoord(200, "text/html; charset=utf-8",
                                  met_token(slotpagina_document(), gedeeld.context().slotTokenCel.lees()),
                                  Bewaren::Niet, verbinding),
                    verbinding};
        if (pad == "/api/slot") return json(beantwoord_staatvraag(gedeeld, lees_query(query)));
        if (pad.starts_with(basis::Kortadressen::pad)) {
            if (auto naar = gedeeld.context().slotKort.zoek(pad.substr(basis::Kortadressen::pad.size())))
                return {maak_doorverwijzing(*naar, verbinding), verbinding};
        }
        if (pad == "/nunito.woff2")
            return {maak_antwoord(200, "font/woff2", nunito_lettertype(), Bewaren::EenJaar, verbinding), verbinding};
    } else if (kop.methode == "POST" && pad == "/api/actie") {
        if (!lengte) return status(411);  // also a chunked body
        if (*lengte > max_actie_bytes) return status(413);
        Uit uit;
        uit.lichaam = static_cast<std::size_t>(*lengte);
        return uit;
    }
    return status(404);
}

Slotserver::Binnen::Uit Slotserver::Binnen::geef_aan_werker(Verzoekkop kop, std::string lichaam,
                                                            beast::tcp_stream& stream) {
    ActieVerzoek v;
    v.kop = std::move(kop);
    v.lichaam = std::move(lichaam);
    beast::error_code ec;
    v.fd = basis::Bestandsgreep(stream.socket().release(ec));
    if (ec) return {maak_afgebroken(), Verbinding::Sluiten};
    auto terug = rij.bied_aan(std::move(v));
    if (!terug) return {.tekst = {}, .verbinding = Verbinding::Sluiten, .overgedragen = true};
    // Full, or no worker left: the connection comes back for the refusal.
    stream.socket().assign(tcp::v4(), terug->fd.laat_los(), ec);
    if (ec) return {.tekst = {}, .verbinding = Verbinding::Sluiten, .overgedragen = true};
    return {maak_statusantwoord(503, Verbinding::Sluiten), Verbinding::Sluiten};
}

// At the limit, the connection that has waited longest on its client makes way:
// half-sent requests must not keep the page from the user.
bool Slotserver::Binnen::maak_plaats() {
    for (auto& z : aansluitingen)
        if (auto aansluiting = z.lock(); aansluiting && aansluiting->wacht) {
            aansluiting->sluit();
            return true;
        }
    return false;
}

void Slotserver::Binnen::accepteer() {
    acceptor->async_accept(io, [this](beast::error_code ec, tcp::socket s) {
        if (stoppen.load()) return;
        if (ec) {
            meld_acceptfout(ec.message());
            pauze.expires_after(std::chrono::milliseconds(250));
            pauze.async_wait([this](beast::error_code) {
                if (!stoppen.load()) accepteer();
            });
            return;
        }
        sluit_bij_exec(s.native_handle());
        if (verbindingen < opties.max_verbindingen || maak_plaats()) {
            std::make_shared<Aansluiting>(*this, std::move(s))->begin();
        } else {
            beast::error_code weg;
            s.close(weg);  // more clients than a lock page ever needs
        }
        accepteer();
    });
}

void Slotserver::Binnen::meld_acceptfout(const std::string& fout) {
    std::string tekst = basis::vul("de slotpagina kon een verbinding niet aannemen: {}", fout);
    auto nu = std::chrono::steady_clock::now();
    if (laatsteAcceptFout.empty() || laatsteAcceptFout != tekst ||
        std::chrono::duration_cast<std::chrono::seconds>(nu - laatsteAcceptMoment).count() > 59) {
        basis::log_waarschuwing(doel, "{}", tekst);
        laatsteAcceptFout = std::move(tekst);
        laatsteAcceptMoment = nu;
    }
}

namespace {

// Runs one asynchronous step on a worker's own event loop until it completes;
// the stream's time limit sees to it that it does.
template <class Begin>
beast::error_code doe(asio::io_context& wio, beast::tcp_stream& stream, std::chrono::milliseconds limiet, Begin begin) {
    beast::error_code uit = asio::error::operation_aborted;
    bool klaar = false;
    stream.expires_after(limiet);
    begin([&uit, &klaar](beast::error_code ec, std::size_t) {
        uit = ec;
        klaar = true;
    });
    wio.restart();
    while (!klaar && wio.run_one() != 0) {
    }
    return uit;
}

}  // namespace

void Slotserver::Binnen::handel_actie_af(ActieVerzoek& v, asio::io_context& wio) {
    beast::tcp_stream stream(wio);
    beast::error_code ec;
    stream.socket().assign(tcp::v4(), v.fd.laat_los(), ec);
    if (ec) return;
    auto schrijf = [&](const std::string& tekst) {
        doe(wio, stream, opties.tijdslimiet, [&](auto klaar) { asio::async_write(stream, asio::buffer(tekst), klaar); });
    };
    bool gelukt = basis::bewaak_slag("slotpagina-werker", [&] {
        SlotAntwoord a = voer_actie_uit(gedeeld, v.lichaam, open_sleutel);
        schrijf(maak_antwoord(a.status, "application/json; charset=utf-8", kern::json_schrijf(a.lichaam), Bewaren::Niet,
                              Verbinding::Sluiten));
    });
    if (!gelukt) schrijf(maak_afgebroken());
    stream.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream.close();
}

void Slotserver::Binnen::werker(asio::io_context& wio) {
    while (auto v = rij.neem()) {
        if (stoppen.load()) break;
        basis::bewaak_slag("slotpagina-werker", [&] { handel_actie_af(*v, wio); });
    }
    rij.meld_ontvanger_af();
}

Slotserver::Slotserver(std::unique_ptr<Binnen> b) : binnen_(std::move(b)) {}

std::shared_ptr<Slotserver> Slotserver::start(toestand::Gedeeld gedeeld, std::function<void()> open_sleutel,
                                              SlotserverOpties opties) {
    auto b = std::make_unique<Binnen>(gedeeld, std::move(open_sleutel), opties);
    std::string token = gedeeld.lees([](const toestand::Toestand& t) { return t.voorkeuren.slotToken; });
    gedeeld.context().slotTokenCel.zet(std::move(token));

    auto a = luister(b->io, opties.adres, opties.poort);
    if (!a) a = luister(b->io, opties.adres, 0);  // the first failure is no news
    if (!a) {
        basis::log_fout(doel, "de slotpagina kon niet starten: {}", a.error());
    } else {
        beast::error_code ec;
        auto ep = a->local_endpoint(ec);
        b->poort = ec ? 0 : ep.port();
        b->acceptor.emplace(std::move(*a));
        for (std::size_t k = 0; k < opties.werkers; ++k) {
            // The worker gets its own context itself: the list of contexts
            // grows (and moves) while the workers before it already run.
            b->werker_io.push_back(std::make_unique<asio::io_context>(1));
            b->rij.meld_ontvanger();
            try {
                b->werkers.emplace_back(basis::vul("zindra-slotpagina-werker-{}", k),
                                        [p = b.get(), wio = b->werker_io.back().get()](std::stop_token) { p->werker(*wio); });
            } catch (const std::system_error& e) {
                b->rij.meld_ontvanger_af();
                basis::log_fout(doel, "een werker van de slotpagina kon niet starten: {}", e.what());
            }
        }
        try {
            b->accepteer();
            b->acceptor_draad = platform::Draad("zindra-slotpagina", [p = b.get()](std::stop_token) {
                // Every handler guards its own request; this keeps the loop alive
                // should anything else escape.
                while (!p->stoppen.load()) {
                    if (basis::bewaak_slag("slotpagina", [p] { p->io.run(); })) break;
                }
            });
        } catch (const std::system_error& e) {
            basis::log_fout(doel, "de slotpagina kon niet starten: {}", e.what());
            b->poort = 0;
            b->acceptor.reset();
            b->rij.sluit();
        }
    }
    std::uint16_t poort = b->poort;
    basis::log_info("zindra_lib", "slotpagina op poort {}", poort);
    gedeeld.zonder_vastleggen([poort](toestand::Toestand& t) { t.slotPoort = poort; });
    return std::shared_ptr<Slotserver>(new Slotserver(std::move(b)));
}

std::uint16_t Slotserver::poort() const { return binnen_->poort; }

Slotserver::~Slotserver() {
    Binnen& b = *binnen_;
    b.stoppen.store(true);
    b.io.stop();
    b.acceptor_draad.wacht();
    // Queued actions are dropped; a worker busy with one finishes it (within
    // the time limit) and then finds the queue closed.
    b.rij.sluit();
    for (auto& w : b.werkers) w.wacht();
}

}  // namespace zindra::app::slot
