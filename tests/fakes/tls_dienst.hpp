// A small HTTPS server on the loopback with a fresh self-signed certificate
// (by default for 127.0.0.1 and "localhost"), which is its own certificate
// authority. Without a folder every request gets 200 and "{}" (for testing
// that the client checks the peer); with one, GET serves its files (404 for
// anything else), read anew on every request.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>

namespace zindra::proef {

class TlsDienst {
public:
    // `namen`: the certificate's subject alternative names.
    explicit TlsDienst(const std::string& namen = "IP:127.0.0.1,DNS:localhost", const std::string& adres = "127.0.0.1",
                       std::uint16_t poort = 0, std::filesystem::path map = {});
    ~TlsDienst();
    TlsDienst(const TlsDienst&) = delete;
    TlsDienst& operator=(const TlsDienst&) = delete;

    std::uint16_t poort() const { return poort_; }
    const std::string& certificaat() const { return certPem_; }  // PEM, to trust it

private:
    std::string certPem_, sleutelPem_;
    std::uint16_t poort_ = 0;
    boost::asio::io_context io_;
    std::thread draad_;
};

}  // namespace zindra::proef
