/*
 * Performs one GET by running a coroutine on an io_context that lives only for the call. haal_op
 * parses the address and prepares TLS, haal_co sets the deadlines and opens the connection, and
 * wissel sends the request and passes the body on piece by piece. Errors from each step, and
 * exceptions out of the coroutine, come back as a HaalFout.
 */
#include "app/bijwerken/bijwerk_http.hpp"

// GCC 12 misreads the coroutine frame's sized delete as a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <array>
#include <future>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include "app/sync/sync_http.hpp"
#include "app/sync/verbinding.hpp"

namespace zindra::app::bijwerken {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using sync::DienstAdres;
using sync::Opzoeker;

namespace {

using Uit = std::expected<void, HaalFout>;
using Klok = std::chrono::steady_clock;

// Status 0 also covers a connection that breaks halfway through the body, after a good status
// line.
Uit mislukt(std::string_view waarom, const beast::error_code& ec) {
    return std::unexpected(HaalFout{0, std::string(waarom) + ": " + ec.message()});
}

template <class Stroom>
asio::awaitable<Uit> wissel(Stroom& s, http::request<http::empty_body>& vraag, const HaalInstellingen& inst,
                            const Stukje& stuk) {
    beast::error_code ec;
    co_await http::async_write(s, vraag, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return mislukt("versturen", ec);
    beast::flat_buffer buf;
    http::response_parser<http::buffer_body> p;
    // Set before the header is read, so that a Content-Length above the limit fails right there; a
    // body without one fails once it grows past the limit.
    p.body_limit(inst.maxLengte);
    co_await http::async_read_header(s, buf, p, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return mislukt("antwoord", ec);
    unsigned status = p.get().result_int();
    // The body of such an answer is not read: a 302 ends here as status 302.
    if (status < 200 || status > 299) co_return std::unexpected(HaalFout{status, "status " + std::to_string(status)});
    std::optional<std::uint64_t> totaal;
    if (auto n = p.content_length()) totaal = *n;
    // Part of the coroutine frame, so the block stays valid while a read is suspended.
    std::array<char, 64 * 1024> blok;
    while (!p.is_done()) {
        // The parser moves the pointer and lowers the size as it fills the block, so both are set
        // again before each read.
        p.get().body().data = blok.data();
        p.get().body().size = blok.size();
        co_await http::async_read(s, buf, p, asio::redirect_error(asio::use_awaitable, ec));
        // need_buffer only says that the block is full and more may follow.
        if (ec == http::error::need_buffer) ec = {};
        if (ec) co_return mislukt("antwoord", ec);
        // The size now holds the room left over: 65536 - 61440 gives a piece of 4096 bytes. A read
        // that only finishes the message can give 0.
        std::size_t n = blok.size() - p.get().body().size;
        if (n > 0) stuk(std::string_view(blok.data(), n), totaal);
    }
    co_return Uit{};
}

// inst and stuk are references; they stay valid because haal_op blocks until the coroutine is
// done.
asio::awaitable<Uit> haal_co(DienstAdres adres, std::string doel, const HaalInstellingen& inst, const Stukje& stuk,
                             std::shared_ptr<asio::ssl::context> tls) {
    auto einde = Klok::now() + inst.limiet;
    // Connecting never gets more than the whole request: 8 of the default 30 seconds, but 5 when
    // limiet is 5 seconds.
    auto verbindEinde = std::min(einde, Klok::now() + inst.verbindLimiet);

    http::request<http::empty_body> vraag{http::verb::get, doel, 11};
    vraag.set(http::field::host, host_kop(adres));
    if (!inst.gebruikersagent.empty()) vraag.set(http::field::user_agent, inst.gebruikersagent);

    Opzoeker& opzoeker = inst.opzoeker ? *inst.opzoeker : Opzoeker::gedeeld();
    auto uit = co_await over_verbinding<Uit>(adres, opzoeker, tls.get(), verbindEinde,
                                             [&](auto& stroom) -> asio::awaitable<Uit> {
                                                 // One fixed moment for all reads and writes
                                                 // together, so a server that trickles bytes cannot
                                                 // stretch the request.
                                                 beast::get_lowest_layer(stroom).expires_at(einde);
                                                 co_return co_await wissel(stroom, vraag, inst, stuk);
                                             });
    if (!uit) co_return std::unexpected(HaalFout{0, std::move(uit.error())});
    co_return std::move(*uit);
}

}  // namespace

Uit haal_op(std::string_view adres, const HaalInstellingen& inst, const Stukje& stuk) {
    auto a = sync::ontleed_adres(adres);
    if (!a) return std::unexpected(HaalFout{0, "onbruikbaar adres"});
    // The path as given after the host; ontleed_adres drops trailing "/".
    std::string doel = a->pad.empty() ? "/" : a->pad;
    std::shared_ptr<asio::ssl::context> tls;
    if (a->tls) tls = sync::maak_tls_context(inst.extraVertrouwd);
    asio::io_context io;
    auto f = asio::co_spawn(io, haal_co(*a, std::move(doel), inst, stuk, tls), asio::use_future);
    io.run();
    try {
        return f.get();
    } catch (const std::exception& e) {
        return std::unexpected(HaalFout{0, e.what()});
    }
}

std::expected<std::string, HaalFout> haal_tekst(std::string_view adres, const HaalInstellingen& inst) {
    std::string lichaam;
    auto r = haal_op(adres, inst, [&](std::string_view stuk, std::optional<std::uint64_t>) { lichaam.append(stuk); });
    if (!r) return std::unexpected(r.error());
    return lichaam;
}

}  // namespace zindra::app::bijwerken
