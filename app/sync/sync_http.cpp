/*
 * Checks and takes apart service addresses, and sends a JSON POST to them. An address string goes
 * through ontleed_adres to become a DienstAdres; post hands that to verstuur, which builds the
 * request, gets a stream from over_verbinding and runs wissel on it. One deadline, fixed at the
 * start, covers both connecting and the exchange. Trouble on the way comes back as HttpMislukt,
 * while a status outside 2xx counts as an answer with an empty body.
 */
#include "app/sync/sync_http.hpp"

// GCC 12 misreads the coroutine frame's sized delete as a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <glib.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <memory>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include "app/basis/streng.hpp"
#include "app/sync/verbinding.hpp"

namespace zindra::app::sync {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

bool is_spatie(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_spatie(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_spatie(s.back())) s.remove_suffix(1);
    return s;
}

// A header value that cannot split the request: printable ASCII and tabs.
bool veilige_headerwaarde(std::string_view w) {
    // The cast matters where char is signed: byte 0xE9 would be negative there, and becomes 233.
    // CR and LF lie below 0x20 and fail; an empty value passes.
    return std::all_of(w.begin(), w.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u == '\t' || (u >= 0x20 && u < 0x7f);
    });
}

// Printable ASCII without white space.
bool zichtbaar_ascii(std::string_view w) {
    // An empty view passes too, so the host check in ontleed_adres tests for emptiness first.
    return std::all_of(w.begin(), w.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

using Uit = std::expected<HttpAntwoord, HttpMislukt>;

Uit mislukt(std::string_view waarom, const beast::error_code& ec) {
    return std::unexpected(HttpMislukt{std::string(waarom) + ": " + ec.message()});
}

// Reads the reply in two steps, header and then body, so that a refusal can return without waiting
// for its body.
template <class Stroom>
asio::awaitable<Uit> wissel(Stroom& s, http::request<http::string_body>& vraag, std::size_t max) {
    beast::error_code ec;
    co_await http::async_write(s, vraag, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return mislukt("versturen", ec);
    beast::flat_buffer buf;
    http::response_parser<http::string_body> p;
    // A body over the limit makes the read fail, so it ends as HttpMislukt and never as a cut-off
    // text.
    p.body_limit(max);
    co_await http::async_read_header(s, buf, p, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return mislukt("antwoord", ec);
    unsigned status = p.get().result_int();
    // The body stays unread on the stream, so the stream cannot carry another request after this.
    if (status < 200 || status > 299) co_return HttpAntwoord{status, {}};
    // Needs the same buffer and parser as the header read, which may already have taken in the
    // first part of the body.
    co_await http::async_read(s, buf, p, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return mislukt("antwoord", ec);
    co_return HttpAntwoord{status, std::move(p.get().body())};
}

}  // namespace

std::optional<DienstAdres> ontleed_adres(std::string_view adres) {
    // GUri escapes white space and control characters where RFC 3986 has no
    // room for them, and turns international names into ASCII; an address
    // that carries any of these is refused instead, so the request line and
    // the Host header get exactly what was written.
    if (!zichtbaar_ascii(adres)) return std::nullopt;
    // g_uri_parse wants a terminated string, which a string_view does not promise.
    std::string tekst(adres);
    GError* fout = nullptr;
    // The encoded flag keeps escapes in the path as written: "/a%20b" stays "/a%20b".
    std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(g_uri_parse(tekst.c_str(), G_URI_FLAGS_ENCODED, &fout),
                                                      g_uri_unref);
    if (fout) g_error_free(fout);
    if (!uri) return std::nullopt;
    DienstAdres a;
    std::string_view schema = g_uri_get_scheme(uri.get());  // GUri gives it in lower case
    if (schema == "https") a.tls = true;
    else if (schema == "http") a.tls = false;
    else return std::nullopt;
    // Nothing after "?" or "#" and no user part, not even an empty one.
    if (g_uri_get_userinfo(uri.get()) || g_uri_get_query(uri.get()) || g_uri_get_fragment(uri.get()))
        return std::nullopt;
    const char* host = g_uri_get_host(uri.get());
    // The flag above does not cover the host, so an escape in it may decode to a byte that the
    // check on the whole text could not see.
    if (!host || !*host || !zichtbaar_ascii(host)) return std::nullopt;
    a.host = host;
    int poort = g_uri_get_port(uri.get());
    a.poort = poort < 0 ? std::string(a.tls ? "443" : "80") : std::to_string(poort);
    std::string_view pad = g_uri_get_path(uri.get());
    while (!pad.empty() && pad.back() == '/') pad.remove_suffix(1);
    a.pad = std::string(pad);
    return a;
}

std::string host_kop(const DienstAdres& adres) {
    // Only an IPv6 host holds a colon. With TLS, "::1" and port "8443" give "[::1]:8443"; with
    // port "443" just "[::1]".
    std::string kop = adres.host.find(':') != std::string::npos ? "[" + adres.host + "]" : adres.host;
    if (adres.poort != (adres.tls ? "443" : "80")) kop += ":" + adres.poort;
    return kop;
}

std::string schoon_basis(std::string_view adres) {
    adres = trim(adres);
    while (!adres.empty() && adres.back() == '/') adres.remove_suffix(1);
    return std::string(adres);
}

std::optional<std::string> toegestane_basis(std::string_view instelling) {
    std::string basis = schoon_basis(instelling);
    auto a = ontleed_adres(basis);
    if (!a) return std::nullopt;
    // The host is compared as text and not looked up, so plain http to "localhost" is refused.
    if (a->tls || a->host == "127.0.0.1") return basis;
    return std::nullopt;
}

std::shared_ptr<asio::ssl::context> maak_tls_context(const std::string& extraVertrouwd) {
    // Asio's calls here throw on failure, for instance when extraVertrouwd is not valid PEM; the
    // catch turns that into null.
    try {
        auto c = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
        SSL_CTX_set_min_proto_version(c->native_handle(), TLS1_2_VERSION);
        c->set_default_verify_paths();
        if (!extraVertrouwd.empty()) c->add_certificate_authority(asio::buffer(extraVertrouwd));
        c->set_verify_mode(asio::ssl::verify_peer);
        return c;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// tls_ reads inst_ and not the parameter, which has been moved from by then. This relies on inst_
// being declared before tls_.
HttpClient::HttpClient(asio::any_io_executor uitvoerder, HttpInstellingen instellingen)
    : uitvoerder_(std::move(uitvoerder)), inst_(std::move(instellingen)), tls_(maak_tls_context(inst_.extraVertrouwd)) {}

// The pointer is not owned: an Opzoeker passed in the settings must outlive the client.
Opzoeker& HttpClient::opzoeker() const { return inst_.opzoeker ? *inst_.opzoeker : Opzoeker::gedeeld(); }

// adres travels on as a reference and verstuur uses this object's members, so both must stay alive
// until the awaited call is done.
asio::awaitable<Uit> HttpClient::post(const DienstAdres& adres, std::string pad, std::string lichaam,
                                      std::optional<std::string> token) const {
    return basis::op_eigen_streng(uitvoerder_, verstuur(adres, std::move(pad), std::move(lichaam), std::move(token)));
}

asio::awaitable<Uit> HttpClient::verstuur(const DienstAdres& adres, std::string pad, std::string lichaam,
                                          std::optional<std::string> token) const {
    auto begin = std::chrono::steady_clock::now();
    auto einde = begin + inst_.verzoekLimiet;
    // With the default limits connecting may take 8 s of the 20 s; with a verzoekLimiet of 5 s
    // both end at 5 s.
    auto verbindEinde = std::min(einde, begin + inst_.verbindLimiet);

    http::request<http::string_body> vraag{http::verb::post, adres.pad + pad, 11};
    vraag.set(http::field::host, host_kop(adres));
    if (!inst_.gebruikersagent.empty()) vraag.set(http::field::user_agent, inst_.gebruikersagent);
    vraag.set(http::field::content_type, "application/json");
    if (token) {
        // Stops before any connection is made, and the reason leaves the token out.
        if (!veilige_headerwaarde(*token)) co_return std::unexpected(HttpMislukt{"ongeldige token"});
        vraag.set(http::field::authorization, "Bearer " + *token);
    }
    vraag.body() = std::move(lichaam);
    // Derives Content-Length from the body, so it must come after the body is set.
    vraag.prepare_payload();

    auto uit = co_await over_verbinding<Uit>(adres, opzoeker(), tls_.get(), verbindEinde,
                                             [&](auto& stroom) -> asio::awaitable<Uit> {
                                                 // The timer sits on the lowest layer, also under
                                                 // TLS. Once einde passes, the pending read or write
                                                 // fails and wissel reports it.
                                                 beast::get_lowest_layer(stroom).expires_at(einde);
                                                 co_return co_await wissel(stroom, vraag, inst_.maxAntwoord);
                                             });
    // over_verbinding wraps the Uit of wissel in a result of its own; its failure is brought to
    // the same HttpMislukt here.
    if (!uit) co_return std::unexpected(HttpMislukt{std::move(uit.error())});
    co_return std::move(*uit);
}

}  // namespace zindra::app::sync
