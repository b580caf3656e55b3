/*
 * Holds a WebSocket session open while there is a token and turns what arrives into local action.
 * live_lus waits for a token, races a session against a change of that token, and decides from the
 * SessieEinde whether to unlink, retry or wait. Inside a session lees_half reads and passes
 * messages over a channel to houd_open, which sends the pings, watches for the pong and wakes the
 * sync. Both halves run on one strand, because they share the stream and the channel without a
 * lock.
 */
#include "app/sync/sync_live.hpp"

// GCC 12 misreads the coroutine frame's sized delete as a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <algorithm>
#include <chrono>
#include <optional>
#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/channel.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "app/basis/log.hpp"
#include "app/basis/streng.hpp"
#include "app/sync/verbinding.hpp"

namespace zindra::app::sync {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using namespace asio::experimental::awaitable_operators;
using Klok = std::chrono::steady_clock;

namespace {

// What the reading half hands the session.
struct Ontvangen {
    // tekst is filled only for Tekst and code only for Sluiting.
    enum class Soort : std::uint8_t { Tekst, Sluiting, Einde } soort = Soort::Einde;
    std::string tekst;
    std::uint16_t code = 0;
};
using Ontvangstkanaal = asio::experimental::channel<void(boost::system::error_code, Ontvangen)>;

// The token goes into a header of the handshake, where a line break would begin a new header; CR
// and LF therefore fail here.
bool veilige_token(std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u == '\t' || (u >= 0x20 && u < 0x7f);
    });
}

// Runs detached and may outlast houd_open for a moment, so it holds shared pointers to the stream
// and the channel. It stops after passing on a close or an error, or when the channel no longer
// accepts anything.
template <class WS>
asio::awaitable<void> lees_half(std::shared_ptr<WS> ws, std::shared_ptr<Ontvangstkanaal> kanaal) {
    for (;;) {
        // A fresh buffer for each message: async_read appends, so a reused one would glue messages
        // together.
        beast::flat_buffer buf;
        boost::system::error_code ec;
        co_await ws->async_read(buf, asio::redirect_error(asio::use_awaitable, ec));
        Ontvangen o;
        // Beast reports this error once the closing handshake is done; from then on reason() holds
        // the peer's code.
        if (ec == websocket::error::closed) {
            o.soort = Ontvangen::Soort::Sluiting;
            o.code = static_cast<std::uint16_t>(ws->reason().code);
        } else if (ec) {
            o.soort = Ontvangen::Soort::Einde;
        } else if (ws->got_text()) {
            o.soort = Ontvangen::Soort::Tekst;
            o.tekst = beast::buffers_to_string(buf.data());
        } else {
            continue;  // binary frames mean nothing here
        }
        boost::system::error_code zend;
        // Waits while the channel is full, which also holds up further reading until houd_open
        // catches up.
        co_await kanaal->async_send(boost::system::error_code{}, std::move(o),
                                    asio::redirect_error(asio::use_awaitable, zend));
        // o has been moved from, but soort is a plain enum and keeps its value.
        if (zend || o.soort != Ontvangen::Soort::Tekst) co_return;
    }
}

// The established session: pings, the pong watch and the service's messages.
template <class WS>
asio::awaitable<SessieEinde> houd_open(std::shared_ptr<Net> net, std::shared_ptr<WS> ws) {
    auto ex = co_await asio::this_coro::executor;
    auto start = Klok::now();
    auto einde = [&](SessieEinde::Soort s) {
        return SessieEinde{s, std::chrono::duration_cast<Duur>(Klok::now() - start)};
    };
    // Only set once the handshake has succeeded; lus_hier puts it back to false when the session
    // is over.
    toestand::zet_live_stand(net->gedeeld, true);

    auto kanaal = std::make_shared<Ontvangstkanaal>(ex, 8);
    // Whatever ends the session, the connection goes with it and the reading
    // half finds its channel closed.
    struct Opruimen {
        std::shared_ptr<WS> ws;
        std::shared_ptr<Ontvangstkanaal> kanaal;
        ~Opruimen() {
            boost::system::error_code ec;
            // Closing the socket makes a pending async_read finish with an error, so the reading
            // half does not hang on it.
            beast::get_lowest_layer(*ws).socket().close(ec);
            kanaal->close();
        }
    } opruimen{ws, kanaal};
    // On the session's own strand: the reading half shares the stream and
    // the channel with it.
    asio::co_spawn(ex, lees_half(ws, kanaal), asio::detached);

    auto volgendePing = start + net->tijden.ping;
    // The time of the oldest ping without an answer; empty when none is open.
    std::optional<Klok::time_point> wachtOpPong;
    asio::steady_timer ping(ex), pong(ex);
    for (;;) {
        ping.expires_at(volgendePing);
        // With no ping open the timer stands at the far end of the clock and cannot win the race.
        pong.expires_at(wachtOpPong ? *wachtOpPong + net->tijden.pong : Klok::time_point::max());
        // The first to finish cancels the other two. With as_tuple an error is a plain result, so
        // a closed channel ends the race as well; as an exception it would leave the operator
        // waiting for another branch to succeed.
        auto wat = co_await (ping.async_wait(asio::as_tuple(asio::use_awaitable)) ||
                             pong.async_wait(asio::as_tuple(asio::use_awaitable)) ||
                             kanaal->async_receive(asio::as_tuple(asio::use_awaitable)));
        if (wat.index() == 0) {
            // Counts from the planned time and not from now, so delays do not add up.
            volgendePing += net->tijden.ping;
            boost::system::error_code ec;
            ws->text(true);
            co_await ws->async_write(asio::buffer(std::string_view("ping")), asio::redirect_error(asio::use_awaitable, ec));
            if (ec) co_return einde(SessieEinde::Soort::Afgelopen);
            // A later ping does not move the limit. If ping were 30 s and pong 45 s, silence after
            // the pings at 30 and 60 would end the session at 75.
            if (!wachtOpPong) wachtOpPong = Klok::now();
            continue;
        }
        if (wat.index() == 1) co_return einde(SessieEinde::Soort::Afgelopen);
        auto [ec, o] = std::get<2>(std::move(wat));
        if (ec || o.soort == Ontvangen::Soort::Einde) co_return einde(SessieEinde::Soort::Afgelopen);
        if (o.soort == Ontvangen::Soort::Sluiting) {
            // Any other code, such as 1001 for an endpoint going away, just ends the session and
            // leaves the link as it is.
            if (o.code == 4001) co_return einde(SessieEinde::Soort::Verwijderd);
            if (o.code == 4002) co_return einde(SessieEinde::Soort::Gewist);
            co_return einde(SessieEinde::Soort::Afgelopen);
        }
        if (o.tekst == "pong") {
            wachtOpPong.reset();
            continue;
        }
        // Read again for each message, since a sync round may have raised the version in the
        // meantime.
        std::int64_t versie = net->gedeeld.lees([](const toestand::Toestand& t) { return t.boek.versie; });
        if (wekt_sync(o.tekst, versie)) wek_sync(*net);
    }
}

template <class WS>
asio::awaitable<bool> ws_handdruk(WS& ws, const DienstAdres& a, const std::string& token, Klok::time_point deadline) {
    // Beast's WebSocket stream has timeouts of its own; a deadline left on the layer below would
    // cut off the session later.
    beast::get_lowest_layer(ws).expires_never();
    auto rest = std::chrono::duration_cast<Duur>(deadline - Klok::now());
    websocket::stream_base::timeout t{};
    // After the deadline rest is negative; the minimum of one tick still gives a valid limit that
    // expires almost at once.
    t.handshake_timeout = std::max(rest, Duur(1));
    // No idle limit and no pings from Beast: houd_open does both with its own text messages.
    t.idle_timeout = websocket::stream_base::none();
    t.keep_alive_pings = false;
    ws.set_option(t);
    // The decorator is stored in the stream, so it captures a copy of the token and not the
    // reference.
    ws.set_option(websocket::stream_base::decorator([token](websocket::request_type& r) {
        r.erase(beast::http::field::user_agent);
        r.set(beast::http::field::authorization, "Bearer " + token);
    }));
    boost::system::error_code ec;
    co_await ws.async_handshake(host_kop(a), a.pad + "/v1/live", asio::redirect_error(asio::use_awaitable, ec));
    co_return !ec;
}

}  // namespace

std::string live_adres(std::string_view basis) {
    std::string s(basis);
    if (auto p = s.find("http"); p != std::string::npos) s.replace(p, 4, "ws");
    return s + "/v1/live";
}

// Text that is no JSON object, or lacks a field, gives false. When holding version 7, an 8 wakes
// the sync and a 7 does not.
bool wekt_sync(std::string_view tekst, std::int64_t versie) {
    auto w = kern::json_lees(tekst);
    if (!w || !w->is_object()) return false;
    const kern::Json* t = w->zoek("t");
    const kern::Json* v = w->zoek("versie");
    return t && t->is_tekst() && t->als_tekst() == "nieuw" && v && v->is_int() && v->als_int() > versie;
}

namespace {

asio::awaitable<SessieEinde> sessie_hier(std::shared_ptr<Net> net, std::string token) {
    SessieEinde mislukt{};
    std::string adres = live_adres(net->basis);
    std::string_view ws_adres = adres;
    std::string als_http;
    if (ws_adres.starts_with("wss://")) als_http = "https://" + std::string(ws_adres.substr(6));
    else if (ws_adres.starts_with("ws://")) als_http = "http://" + std::string(ws_adres.substr(5));
    else co_return mislukt;
    auto a = ontleed_adres(als_http);
    if (!a || !veilige_token(token)) co_return mislukt;
    // live_adres put this ending there, so the subtraction cannot go below zero. "/api/v1/live"
    // becomes "/api", and ws_handdruk adds the ending again.
    a->pad = a->pad.substr(0, a->pad.size() - std::string_view("/v1/live").size());

    // One deadline for connecting and the WebSocket handshake together; the open session is not
    // bound by it.
    auto deadline = Klok::now() + net->tijden.liveVerbind;
    auto tls = net->client.tls();
    auto uit = co_await over_verbinding<SessieEinde>(
        *a, net->client.opzoeker(), tls.get(), deadline, [&](auto& stroom) -> asio::awaitable<SessieEinde> {
            using Stroom = std::remove_reference_t<decltype(stroom)>;
            // The stream moves into shared ownership because the detached reading half may still
            // hold it when the session returns.
            auto ws = std::make_shared<websocket::stream<Stroom>>(std::move(stroom));
            if (!co_await ws_handdruk(*ws, *a, token, deadline)) co_return mislukt;
            co_return co_await houd_open(net, ws);
        });
    co_return uit ? *uit : mislukt;
}

asio::awaitable<void> lus_hier(std::shared_ptr<Net> net) {
    auto ontvanger = net->tokenKanaal.abonneer();
    std::uint32_t mislukkingen = 0;
    for (;;) {
        auto token = ontvanger.lees();
        if (!token) {
            if (!co_await ontvanger.wacht_op_wijziging()) co_return;
            continue;
        }
        // A new or withdrawn token cancels the running session, which was opened with the old one.
        auto uit = co_await (sessie_hier(net, *token) || ontvanger.wacht_op_wijziging());
        toestand::zet_live_stand(net->gedeeld, false);
        if (uit.index() == 1) {
            mislukkingen = 0;
            continue;
        }
        SessieEinde e = std::get<0>(uit);
        switch (e.soort) {
            case SessieEinde::Soort::Verwijderd:
                // Passes the token this session used. The continue belongs to the for loop, so the
                // token is read again without a wait.
                verbreek_koppeling(*net, *token, "Dit apparaat is uit je vuur gehaald. Je voortgang hier blijft staan.");
                continue;
            case SessieEinde::Soort::Gewist:
                verbreek_koppeling(*net, *token, "Je vuur is gewist. Je voortgang hier blijft staan.");
                continue;
            case SessieEinde::Soort::Mislukt: ++mislukkingen; break;
            case SessieEinde::Soort::Afgelopen:
                // A session of 59 s adds a failure, one of 60 s clears the count. Without this a
                // service that accepts and drops at once would be tried again at the shortest wait
                // forever.
                if (e.duur < live_minimum) ++mislukkingen;
                else mislukkingen = 0;
                break;
        }
        // A change of token ends the wait early, so a fresh link does not sit out the delay of an
        // old one.
        co_await (slaap(*net, wachttijd(mislukkingen)) || ontvanger.wacht_op_wijziging());
    }
}

}  // namespace

// The session's reading half, its races and its cleanup share the stream and
// the channel: one strand for all of them, whatever the caller runs on.
asio::awaitable<SessieEinde> live_sessie(std::shared_ptr<Net> net, std::string token) {
    // Copied before net is moved: the order in which arguments are evaluated is not fixed, so
    // reading it inside the call could meet an empty pointer.
    auto ex = net->uitvoerder;
    return basis::op_eigen_streng(ex, sessie_hier(std::move(net), std::move(token)));
}

asio::awaitable<void> live_lus(std::shared_ptr<Net> net) {
    auto ex = net->uitvoerder;
    return basis::op_eigen_streng(ex, lus_hier(std::move(net)));
}

}  // namespace zindra::app::sync
