// The sync client's transport: one JSON POST over HTTP or HTTPS with Beast,
// and the TLS setup the live channel shares. TLS checks the peer's chain and
// its host name; redirects are not followed (a 3xx is just a status); replies
// are size-capped; the bearer token never reaches a log.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ssl/context.hpp>

namespace zindra::app::sync {

class Opzoeker;

// A base address taken apart: "https://host[:port][/prefix]".
struct DienstAdres {
    bool tls = true;
    std::string host;  // without brackets for IPv6
    std::string poort;
    std::string pad;   // prefix without a trailing "/", may be empty
};

// Only http and https, a host, an optional numeric port and a path; nothing
// after "?" or "#", no user part.
std::optional<DienstAdres> ontleed_adres(std::string_view adres);

// The Host header for an address: the host (an IPv6 address in brackets) and
// the port unless it is the scheme's own.
std::string host_kop(const DienstAdres& adres);

// The built-in address, trimmed of white space and trailing "/".
std::string schoon_basis(std::string_view adres);

// The address a ZINDRA_SYNC_ADRES setting may put in place of the built-in
// one: an https address, or plain http to 127.0.0.1 (the test service). Any
// other value is ignored so a stray setting can never send the token in the
// clear.
std::optional<std::string> toegestane_basis(std::string_view instelling);

struct HttpInstellingen {
    std::string gebruikersagent;  // empty: no User-Agent header
    std::chrono::milliseconds verbindLimiet{8000};
    std::chrono::milliseconds verzoekLimiet{20000};
    std::size_t maxAntwoord = 8u << 20;  // bytes of a reply body
    std::string extraVertrouwd;  // PEM of a certificate to trust besides the system's (tests)
    Opzoeker* opzoeker = nullptr;  // none: the process's own
};

struct HttpAntwoord {
    unsigned status = 0;
    std::string lichaam;  // read only for 2xx
};

// Connection failure, time limit, TLS refusal, an oversized or broken reply.
struct HttpMislukt {
    std::string oorzaak;  // for debugging; never holds the token
};

// The TLS context of the sync client: peer verification on, TLS 1.2 at least,
// the system's trust store plus `extraVertrouwd`. Null when it cannot be set up.
std::shared_ptr<boost::asio::ssl::context> maak_tls_context(const std::string& extraVertrouwd);

class HttpClient {
public:
    HttpClient(boost::asio::any_io_executor uitvoerder, HttpInstellingen instellingen);

    // POST `adres` + `pad` with a JSON body. The token, when given, goes out
    // as "Authorization: Bearer ...". Runs on a strand of its own, so the
    // caller may be on any executor.
    boost::asio::awaitable<std::expected<HttpAntwoord, HttpMislukt>> post(const DienstAdres& adres,
                                                                          std::string pad, std::string lichaam,
                                                                          std::optional<std::string> token) const;

    const HttpInstellingen& instellingen() const { return inst_; }
    std::shared_ptr<boost::asio::ssl::context> tls() const { return tls_; }
    Opzoeker& opzoeker() const;

private:
    boost::asio::awaitable<std::expected<HttpAntwoord, HttpMislukt>> verstuur(const DienstAdres& adres,
                                                                              std::string pad, std::string lichaam,
                                                                              std::optional<std::string> token) const;

    boost::asio::any_io_executor uitvoerder_;
    HttpInstellingen inst_;
    std::shared_ptr<boost::asio::ssl::context> tls_;
};

}  // namespace zindra::app::sync
