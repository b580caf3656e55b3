// A one-trick HTTPS server on 127.0.0.1 with a fresh self-signed certificate
// (for 127.0.0.1 and "localhost"): every request gets 200 and "{}". For
// testing that the client checks the peer.
#pragma once

#include <cstdint>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>

namespace zindra::proef {

class TlsDienst {
public:
    // `namen`: the certificate's subject alternative names.
    explicit TlsDienst(const std::string& namen = "IP:127.0.0.1,DNS:localhost");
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
