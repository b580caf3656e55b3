// The first steps of every connection of the sync client and the updater:
// look the host up, connect and, for https, shake hands with TLS, all by one
// deadline. Sockets are opened close-on-exec, so no child process (the
// webview's among them) inherits one. TLS checks the peer's chain against the
// context's trust and the certificate against the host name.
#pragma once

// GCC 12 misreads the coroutine frame's sized delete as a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <chrono>
#include <expected>
#include <string>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "app/sync/opzoeken.hpp"
#include "app/sync/sync_http.hpp"

namespace zindra::app::sync {

using TlsStroom = boost::beast::ssl_stream<boost::beast::tcp_stream>;

// Looks up and connects; the stream's time limit stays at `einde`. The error
// is a text for the log.
boost::asio::awaitable<std::expected<boost::beast::tcp_stream, std::string>> verbind_tcp(
    const DienstAdres& adres, Opzoeker& opzoeker, std::chrono::steady_clock::time_point einde);

// The TLS handshake over a connected stream, within the stream's time limit.
boost::asio::awaitable<std::expected<TlsStroom, std::string>> beveilig(boost::beast::tcp_stream tcp,
                                                                      const DienstAdres& adres,
                                                                      boost::asio::ssl::context& tls);

// Connects to `adres` by `einde` and runs `werk` on the stream: a tcp_stream
// for http, a TlsStroom for https. `werk(stroom)` gives an awaitable of T.
template <class T, class Werk>
boost::asio::awaitable<std::expected<T, std::string>> over_verbinding(const DienstAdres& adres, Opzoeker& opzoeker,
                                                                    boost::asio::ssl::context* tls,
                                                                    std::chrono::steady_clock::time_point einde,
                                                                    Werk werk) {
    auto tcp = co_await verbind_tcp(adres, opzoeker, einde);
    if (!tcp) co_return std::unexpected(std::move(tcp.error()));
    if (!adres.tls) co_return co_await werk(*tcp);
    if (!tls) co_return std::unexpected(std::string("geen TLS"));
    auto s = co_await beveilig(std::move(*tcp), adres, *tls);
    if (!s) co_return std::unexpected(std::move(s.error()));
    co_return co_await werk(*s);
}

}  // namespace zindra::app::sync
