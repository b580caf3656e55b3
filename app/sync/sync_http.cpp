#include "app/sync/sync_http.hpp"

// GCC 12 misreads the coroutine frame's sized delete as a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "app/basis/streng.hpp"

namespace zindra::app {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

namespace {

bool is_spatie(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_spatie(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_spatie(s.back())) s.remove_suffix(1);
    return s;
}

bool begint_met_klein(std::string_view s, std::string_view voor) {
    if (s.size() < voor.size()) return false;
    for (std::size_t i = 0; i < voor.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != voor[i]) return false;
    return true;
}

// A header value that cannot split the request: printable ASCII and tabs.
bool veilige_headerwaarde(std::string_view w) {
    return std::all_of(w.begin(), w.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u == '\t' || (u >= 0x20 && u < 0x7f);
    });
}

using Uit = std::expected<HttpAntwoord, HttpMislukt>;

Uit mislukt(std::string_view waarom, const beast::error_code& ec) {
    return std::unexpected(HttpMislukt{std::string(waarom) + ": " + ec.message()});
}

template <class Stroom>
asio::awaitable<Uit> wissel(Stroom& s, http::request<http::string_body>& vraag, std::size_t max) {
    beast::error_code ec;
    co_await http::async_write(s, vraag, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return mislukt("versturen", ec);
    beast::flat_buffer buf;
    http::response_parser<http::string_body> p;
    p.body_limit(max);
    co_await http::async_read_header(s, buf, p, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return mislukt("antwoord", ec);
    unsigned status = p.get().result_int();
    if (status < 200 || status > 299) co_return HttpAntwoord{status, {}};
    co_await http::async_read(s, buf, p, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return mislukt("antwoord", ec);
    co_return HttpAntwoord{status, std::move(p.get().body())};
}

bool is_ip(const std::string& host) {
    beast::error_code ec;
    (void)asio::ip::make_address(host, ec);
    return !ec;
}

}  // namespace

std::optional<DienstAdres> ontleed_adres(std::string_view adres) {
    DienstAdres a;
    if (begint_met_klein(adres, "https://")) {
        a.tls = true;
        adres.remove_prefix(8);
    } else if (begint_met_klein(adres, "http://")) {
        a.tls = false;
        adres.remove_prefix(7);
    } else {
        return std::nullopt;
    }
    auto eind = adres.find_first_of("/?#");
    std::string_view gezag = adres.substr(0, eind);
    std::string_view rest = eind == std::string_view::npos ? std::string_view{} : adres.substr(eind);
    if (!rest.empty() && rest.front() != '/') return std::nullopt;
    if (rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    if (gezag.find('@') != std::string_view::npos) return std::nullopt;
    std::string_view host = gezag, poort;
    if (!gezag.empty() && gezag.front() == '[') {
        auto sluit = gezag.find(']');
        if (sluit == std::string_view::npos) return std::nullopt;
        host = gezag.substr(1, sluit - 1);
        std::string_view na = gezag.substr(sluit + 1);
        if (!na.empty()) {
            if (na.front() != ':') return std::nullopt;
            poort = na.substr(1);
        }
    } else if (auto dp = gezag.rfind(':'); dp != std::string_view::npos) {
        host = gezag.substr(0, dp);
        poort = gezag.substr(dp + 1);
    }
    if (host.empty() || !veilige_headerwaarde(host) || host.find(' ') != std::string_view::npos) return std::nullopt;
    if (!poort.empty()) {
        if (poort.size() > 5 || !std::all_of(poort.begin(), poort.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        if (std::stoul(std::string(poort)) > 65535) return std::nullopt;
    }
    if (!veilige_headerwaarde(rest) || rest.find(' ') != std::string_view::npos) return std::nullopt;
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    a.host = std::string(host);
    a.poort = poort.empty() ? std::string(a.tls ? "443" : "80") : std::string(poort);
    a.pad = std::string(rest);
    return a;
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
    if (a->tls || a->host == "127.0.0.1") return basis;
    return std::nullopt;
}

std::shared_ptr<asio::ssl::context> maak_tls_context(const std::string& extraVertrouwd) {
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

HttpClient::HttpClient(asio::any_io_executor uitvoerder, HttpInstellingen instellingen)
    : uitvoerder_(std::move(uitvoerder)), inst_(std::move(instellingen)), tls_(maak_tls_context(inst_.extraVertrouwd)) {}

asio::awaitable<Uit> HttpClient::post(const DienstAdres& adres, std::string pad, std::string lichaam,
                                      std::optional<std::string> token) const {
    // It races the look-up against a timer.
    return op_eigen_streng(uitvoerder_, verstuur(adres, std::move(pad), std::move(lichaam), std::move(token)));
}

asio::awaitable<Uit> HttpClient::verstuur(const DienstAdres& adres, std::string pad, std::string lichaam,
                                          std::optional<std::string> token) const {
    auto ex = co_await asio::this_coro::executor;
    auto begin = std::chrono::steady_clock::now();
    auto einde = begin + inst_.verzoekLimiet;
    auto verbindEinde = std::min(einde, begin + inst_.verbindLimiet);

    http::request<http::string_body> vraag{http::verb::post, adres.pad + pad, 11};
    bool standaardpoort = adres.poort == (adres.tls ? "443" : "80");
    std::string hostkop = adres.host.find(':') != std::string::npos ? "[" + adres.host + "]" : adres.host;
    if (!standaardpoort) hostkop += ":" + adres.poort;
    vraag.set(http::field::host, hostkop);
    if (!inst_.gebruikersagent.empty()) vraag.set(http::field::user_agent, inst_.gebruikersagent);
    vraag.set(http::field::content_type, "application/json");
    if (token) {
        if (!veilige_headerwaarde(*token)) co_return std::unexpected(HttpMislukt{"ongeldige token"});
        vraag.set(http::field::authorization, "Bearer " + *token);
    }
    vraag.body() = std::move(lichaam);
    vraag.prepare_payload();

    beast::error_code ec;
    tcp::resolver oplosser(ex);
    asio::steady_timer wekker(ex, verbindEinde);
    auto gevonden = co_await (oplosser.async_resolve(adres.host, adres.poort, asio::as_tuple(asio::use_awaitable)) ||
                              wekker.async_wait(asio::as_tuple(asio::use_awaitable)));
    if (gevonden.index() == 1) co_return std::unexpected(HttpMislukt{"adres opzoeken duurde te lang"});
    auto [zoekfout, eindpunten] = std::get<0>(std::move(gevonden));
    if (zoekfout) co_return mislukt("adres opzoeken", zoekfout);

    beast::tcp_stream tcpstroom(ex);
    tcpstroom.expires_at(verbindEinde);
    co_await tcpstroom.async_connect(eindpunten, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return mislukt("verbinden", ec);

    if (!adres.tls) {
        tcpstroom.expires_at(einde);
        Uit uit = co_await wissel(tcpstroom, vraag, inst_.maxAntwoord);
        tcpstroom.socket().shutdown(tcp::socket::shutdown_both, ec);
        co_return uit;
    }
    if (!tls_) co_return std::unexpected(HttpMislukt{"geen TLS"});
    beast::ssl_stream<beast::tcp_stream> s(std::move(tcpstroom), *tls_);
    if (!is_ip(adres.host) && !SSL_set_tlsext_host_name(s.native_handle(), adres.host.c_str()))
        co_return std::unexpected(HttpMislukt{"SNI"});
    s.set_verify_callback(asio::ssl::host_name_verification(adres.host));
    co_await s.async_handshake(asio::ssl::stream_base::client, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return mislukt("TLS", ec);
    beast::get_lowest_layer(s).expires_at(einde);
    co_return co_await wissel(s, vraag, inst_.maxAntwoord);
}

}  // namespace zindra::app
