/*
 * Runs an HTTPS server on one background thread, using a key and certificate generated in memory
 * for each instance. The constructor makes the pair, loads it into a shared TLS context, binds the
 * port and queues the accept loop before the thread starts. That loop spawns a coroutine per
 * connection, which does the handshake, answers one request and closes. The destructor stops the
 * event loop and joins the thread.
 */
#include "fakes/tls_dienst.hpp"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

namespace zindra::proef {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

namespace {

// Copies the bytes out, because the pointer belongs to the BIO and dies with it.
std::string pem_van(BIO* bio) {
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(n));
}

void maak_certificaat(const std::string& namen, std::string& cert, std::string& sleutel) {
    EVP_PKEY* k = EVP_EC_gen("P-256");
    X509* x = X509_new();
    // Versions count from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Valid from an hour before creation until an hour after it, so a slightly slow clock still
    // accepts it.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, k);
    X509_NAME* naam = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(naam, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(x, naam);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Issuer and subject are the same certificate: it signs itself, and CA:TRUE below lets a
    // client load it as its own trust root.
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    for (auto [nid, w] : {std::pair{NID_subject_alt_name, namen.c_str()},
                          std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, w);
        // Adds a copy, so the extension is still ours to free.
        X509_add_ext(x, e, -1);
        X509_EXTENSION_free(e);
    }
    // Signing comes last because the signature covers every field set above.
    X509_sign(x, k, EVP_sha256());
    BIO* b1 = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b1, x);
    cert = pem_van(b1);
    BIO* b2 = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(b2, k, nullptr, nullptr, 0, nullptr, nullptr);
    sleutel = pem_van(b2);
    BIO_free(b1);
    BIO_free(b2);
    X509_free(x);
    EVP_PKEY_free(k);
}

std::optional<std::string> lees_uit(const std::filesystem::path& map, std::string_view doel) {
    if (map.empty() || doel.find("..") != std::string_view::npos) return std::nullopt;
    // relative_path drops the leading slash: "/a/b" becomes "a/b" under the folder. Joined as it
    // stands, an absolute path would replace the folder.
    std::ifstream in(map / std::filesystem::path(doel).relative_path(), std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Parameters are taken by value so that the detached coroutine keeps the context, socket and path
// alive itself.
asio::awaitable<void> bedien(std::shared_ptr<asio::ssl::context> ctx, tcp::socket s, std::filesystem::path map) {
    beast::ssl_stream<beast::tcp_stream> stroom(std::move(s), *ctx);
    beast::error_code ec;
    co_await stroom.async_handshake(asio::ssl::stream_base::server, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    beast::flat_buffer buf;
    http::request<http::string_body> vraag;
    co_await http::async_read(stroom, buf, vraag, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    http::response<http::string_body> antwoord{http::status::ok, 11};
    antwoord.body() = "{}";
    if (!map.empty()) {
        auto inhoud = lees_uit(map, std::string(vraag.target()));
        if (inhoud)
            antwoord.body() = std::move(*inhoud);
        else
            antwoord.result(http::status::not_found);
    }
    // One request per connection; prepare_payload then sets Content-Length from the final body, so
    // it must follow the body's last change.
    antwoord.keep_alive(false);
    antwoord.prepare_payload();
    co_await http::async_write(stroom, antwoord, asio::redirect_error(asio::use_awaitable, ec));
    co_await stroom.async_shutdown(asio::redirect_error(asio::use_awaitable, ec));
}

asio::awaitable<void> accepteer(std::shared_ptr<asio::ssl::context> ctx, std::shared_ptr<tcp::acceptor> a,
                                std::filesystem::path map) {
    for (;;) {
        beast::error_code ec;
        tcp::socket s = co_await a->async_accept(asio::redirect_error(asio::use_awaitable, ec));
        // A failed accept ends the loop for good; connections already spawned carry on.
        if (ec) co_return;
        asio::co_spawn(a->get_executor(), bedien(ctx, std::move(s), map), asio::detached);
    }
}

}  // namespace

TlsDienst::TlsDienst(const std::string& namen, const std::string& adres, std::uint16_t poort, std::filesystem::path map) {
    maak_certificaat(namen, certPem_, sleutelPem_);
    auto ctx = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
    ctx->use_certificate_chain(asio::buffer(certPem_));
    ctx->use_private_key(asio::buffer(sleutelPem_), asio::ssl::context::pem);
    auto a = std::make_shared<tcp::acceptor>(io_, tcp::endpoint(asio::ip::make_address(adres), poort));
    // Read back after binding, since port 0 lets the system choose a free one.
    poort_ = a->local_endpoint().port();
    asio::co_spawn(io_, accepteer(ctx, a, std::move(map)), asio::detached);
    // Started after the accept loop is queued, because run() returns at once when there is no
    // work.
    draad_ = std::thread([this] { io_.run(); });
}

TlsDienst::~TlsDienst() {
    // Must precede the join: the pending accept would otherwise keep run() going forever.
    io_.stop();
    draad_.join();
}

}  // namespace zindra::proef
