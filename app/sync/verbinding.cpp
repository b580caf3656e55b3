/*
 * Opens a connection in two steps under one deadline: verbind_tcp resolves the host and tries the
 * addresses in order, and beveilig takes over the connected stream and performs the TLS handshake.
 * The time limit set for the connect stays on the stream, so it bounds the handshake too. Failures
 * come back as texts.
 */
#include "app/sync/verbinding.hpp"

#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace zindra::app::sync {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;
using Klok = std::chrono::steady_clock;

asio::awaitable<std::expected<beast::tcp_stream, std::string>> verbind_tcp(const DienstAdres& adres, Opzoeker& opzoeker,
                                                                          Klok::time_point einde) {
    auto ex = co_await asio::this_coro::executor;
    auto gevonden = co_await opzoeker.zoek(adres.host, adres.poort, einde);
    if (!gevonden) {
        if (gevonden.error() == asio::error::timed_out)
            co_return std::unexpected(std::string("adres opzoeken duurde te lang"));
        co_return std::unexpected("adres opzoeken: " + gevonden.error().message());
    }

    // Asio opens its sockets without SOCK_CLOEXEC (and setting the flag
    // afterwards races a fork on another thread): each address gets a socket
    // of our own, tried in turn until the deadline.
    beast::tcp_stream s(ex);
    // Reported when the lookup gives an empty list; otherwise ec holds the last attempt's error.
    boost::system::error_code ec = asio::error::host_not_found;
    for (const tcp::endpoint& e : *gevonden) {
        if (Klok::now() >= einde) {
            ec = beast::error::timeout;
            break;
        }
        int fd = ::socket(e.protocol().family(), SOCK_STREAM | SOCK_CLOEXEC, e.protocol().protocol());
        if (fd < 0) {
            ec.assign(errno, boost::system::system_category());
            continue;
        }
        boost::system::error_code weg;
        // Closes the socket left by the previous attempt, since assign fails on one that is open.
        // After a successful assign s owns fd; after a failed one it must be closed here.
        s.socket().close(weg);
        s.socket().assign(e.protocol(), fd, ec);
        if (ec) {
            ::close(fd);
            continue;
        }
        s.expires_at(einde);
        co_await s.async_connect(e, asio::redirect_error(asio::use_awaitable, ec));
        if (!ec) co_return std::move(s);
    }
    co_return std::unexpected("verbinden: " + ec.message());
}

asio::awaitable<std::expected<TlsStroom, std::string>> beveilig(beast::tcp_stream tcp, const DienstAdres& adres,
                                                               asio::ssl::context& tls) {
    TlsStroom s(std::move(tcp), tls);
    // A host that parses as an IP address leaves ec clear and skips SNI; a name sets it, which is
    // why ec is reset before the handshake.
    boost::system::error_code ec;
    (void)asio::ip::make_address(adres.host, ec);
    // SNI carries names only.
    if (ec && !SSL_set_tlsext_host_name(s.native_handle(), adres.host.c_str()))
        co_return std::unexpected(std::string("SNI"));
    // Must be in place before the handshake, which is when the certificate is checked against the
    // host.
    s.set_verify_callback(asio::ssl::host_name_verification(adres.host));
    ec = {};
    co_await s.async_handshake(asio::ssl::stream_base::client, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return std::unexpected("TLS: " + ec.message());
    co_return std::move(s);
}

}  // namespace zindra::app::sync
