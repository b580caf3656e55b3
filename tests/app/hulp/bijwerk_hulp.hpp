// Helpers for the updater's tests: a minisign key made on the spot, signing
// with it, gzip tars built entry by entry, and a small HTTP server on
// 127.0.0.1 that serves fixed answers.
#pragma once

#include <sodium.h>
#include <zlib.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace zindra::proef {

inline std::string b64(const void* data, std::size_t n) {
    // The length libsodium gives includes the closing NUL: 5 for three bytes, of which 4 are text.
    // The resize below drops it.
    std::string uit(sodium_base64_encoded_len(n, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(uit.data(), uit.size(), static_cast<const unsigned char*>(data), n,
                      sodium_base64_VARIANT_ORIGINAL);
    uit.resize(std::strlen(uit.c_str()));
    return uit;
}
inline std::string b64(const std::string& s) { return b64(s.data(), s.size()); }

// Each object makes its own random id and key pair, so two of them in one test stand for two
// different signers.
struct ProefSleutel {
    std::array<unsigned char, 8> id{};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};

    ProefSleutel() {
        // Has to come before the random bytes and the key pair. A result of 1 means libsodium was
        // already set up, so just a negative one is a failure.
        if (sodium_init() < 0) std::abort();
        randombytes_buf(id.data(), id.size());
        crypto_sign_keypair(pk.data(), sk.data());
    }

    // The public-key file, as minisign writes it.
    std::string publiek() const {
        // Two letters, 8 id bytes and 32 key bytes make 42 bytes, or 56 Base64 characters.
        std::string kern = "Ed";
        kern.append(reinterpret_cast<const char*>(id.data()), id.size());
        kern.append(reinterpret_cast<const char*>(pk.data()), pk.size());
        return "untrusted comment: minisign public key\n" + b64(kern) + "\n";
    }

    // A signature file over `bestand` with this trusted comment; `voorgehasht`
    // for the "ED" form. `ander_id` signs with this key but names another.
    std::string onderteken(const std::string& bestand, const std::string& vertrouwd, bool voorgehasht = true,
                           bool ander_id = false) const {
        std::array<unsigned char, crypto_sign_BYTES> sig{};
        if (voorgehasht) {
            // The prehashed form signs the 64-byte BLAKE2b hash of the file instead of its bytes;
            // the size has to match what the verifier computes.
            unsigned char hash[crypto_generichash_BYTES_MAX];
            crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(bestand.data()),
                               bestand.size(), nullptr, 0);
            crypto_sign_detached(sig.data(), nullptr, hash, sizeof hash, sk.data());
        } else {
            crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(bestand.data()),
                                 bestand.size(), sk.data());
        }
        // These letters tell the verifier which of the two branches above was used, so they must
        // follow the same flag.
        std::string kern = voorgehasht ? "ED" : "Ed";
        auto eigen_id = id;
        // XOR with 0xff changes the byte whatever its value. The signature does not cover the id,
        // so it stays valid for this key.
        if (ander_id) eigen_id[0] ^= 0xff;
        kern.append(reinterpret_cast<const char*>(eigen_id.data()), eigen_id.size());
        kern.append(reinterpret_cast<const char*>(sig.data()), sig.size());
        // The global signature covers the 64 raw signature bytes followed by the comment, without
        // its label or newline. That ties the comment to this one signature.
        std::string gebonden(reinterpret_cast<const char*>(sig.data()), sig.size());
        gebonden += vertrouwd;
        std::array<unsigned char, crypto_sign_BYTES> globaal{};
        crypto_sign_detached(globaal.data(), nullptr, reinterpret_cast<const unsigned char*>(gebonden.data()),
                             gebonden.size(), sk.data());
        return "untrusted comment: signature from minisign secret key\n" + b64(kern) + "\ntrusted comment: " +
               vertrouwd + "\n" + b64(globaal.data(), globaal.size()) + "\n";
    }
};

// A tar archive built entry by entry (ustar headers).
class Tar {
public:
    // Names and modes are taken as given, so tests can build hostile archives; the returned
    // reference lets entries be chained in order.
    Tar& bestand(const std::string& naam, const std::string& inhoud, unsigned modus = 0644) {
        kop(naam, '0', inhoud.size(), modus, "");
        data_ += inhoud;
        // Contents fill whole 512-byte blocks: 600 bytes leave 88 in the last one, so 424 zeros
        // follow. The outer remainder keeps an exact multiple, or an empty file, from getting a
        // needless block.
        data_.append((512 - inhoud.size() % 512) % 512, '\0');
        return *this;
    }
    Tar& map(const std::string& naam) { return kop(naam, '5', 0, 0755, ""); }
    Tar& link(const std::string& naam, const std::string& doel) { return kop(naam, '2', 0, 0777, doel); }
    // For entry types without a method of their own, such as devices; the size is zero, so no data
    // follows.
    Tar& soort(const std::string& naam, char s, const std::string& doel = "") { return kop(naam, s, 0, 0644, doel); }
    // A POSIX extended header with one record ("path", "linkpath", ...) for the
    // entry that follows; the value is taken byte for byte, NUL included.
    Tar& pax(const std::string& sleutel, const std::string& waarde) {
        std::string record = " " + sleutel + "=" + waarde + "\n";
        // A record starts with its own length, digits included, so the number is searched for. For
        // "path" and "abc" the rest is 10 bytes: 11 fails as 2 + 10 is 12, and 12 fits, giving "12
        // path=abc".
        std::size_t lengte = record.size() + 1;
        while (std::to_string(lengte).size() + record.size() != lengte) ++lengte;
        record = std::to_string(lengte) + record;
        kop("PaxHeader", 'x', record.size(), 0644, "");
        data_ += record;
        data_.append((512 - record.size() % 512) % 512, '\0');
        return *this;
    }
    // Two zero blocks end an archive. They are added to a copy, so entries can still be appended
    // afterwards.
    std::string tar() const { return data_ + std::string(1024, '\0'); }
    std::string gz() const { return gzip(tar()); }

    static std::string gzip(const std::string& in) {
        z_stream z{};
        // Adding 16 to the window bits makes zlib write a gzip header and trailer. The bound below
        // is asked after this call, so it allows for them and one `deflate` call can finish.
        deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        std::string uit(deflateBound(&z, static_cast<uLong>(in.size())), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = reinterpret_cast<Bytef*>(uit.data());
        z.avail_out = static_cast<uInt>(uit.size());
        deflate(&z, Z_FINISH);
        uit.resize(z.total_out);
        deflateEnd(&z);
        return uit;
    }

private:
    Tar& kop(const std::string& naam, char s, std::size_t grootte, unsigned modus, const std::string& link) {
        std::array<char, 512> h{};
        // The field holds 100 bytes and a longer name is cut there; `pax` is the way to give a
        // longer one.
        std::memcpy(h.data(), naam.data(), std::min<std::size_t>(naam.size(), 100));
        std::snprintf(h.data() + 100, 8, "%07o", modus);
        std::snprintf(h.data() + 108, 8, "%07o", 0u);
        std::snprintf(h.data() + 116, 8, "%07o", 0u);
        // Eleven octal digits and a NUL: a size of 10000 becomes 00000023420.
        std::snprintf(h.data() + 124, 12, "%011lo", static_cast<unsigned long>(grootte));
        std::snprintf(h.data() + 136, 12, "%011o", 0u);
        h[156] = s;
        std::memcpy(h.data() + 157, link.data(), std::min<std::size_t>(link.size(), 100));
        std::memcpy(h.data() + 257, "ustar", 6);
        std::memcpy(h.data() + 263, "00", 2);
        // The checksum is taken over the header with its own field full of spaces, so this comes
        // after every other field is set. Six octal digits and a NUL then replace the first seven
        // spaces.
        std::memset(h.data() + 148, ' ', 8);
        unsigned som = 0;
        for (char c : h) som += static_cast<unsigned char>(c);
        std::snprintf(h.data() + 148, 8, "%06o", som);
        data_.append(h.data(), h.size());
        return *this;
    }
    std::string data_;
};

// An update package as the release script makes it: the install folder
// "zindra" with the executable (here a script that says `wat`) and the mark.
inline Tar installatie(const std::string& wat) {
    Tar t;
    // The program prints `wat`, so a test can tell the copies apart by running it or by reading
    // its text.
    t.map("zindra/").bestand("zindra/zindra", "#!/bin/sh\necho " + wat + "\n", 0755);
    t.bestand("zindra/.zindra-installatie", "");
    return t;
}

// Serves fixed answers on 127.0.0.1, one connection at a time.
class BestandDienst {
public:
    struct Antwoord {
        unsigned status = 200;
        std::string lichaam;
        bool zonderLengte = false;  // chunked: the total length stays unknown
    };

    // Port 0 lets the system pick a free one, so tests can run side by side; the real number is
    // read back for `adres`.
    BestandDienst() : io_(), acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        poort_ = acceptor_.local_endpoint().port();
        // Started last, because `lus` uses the acceptor and the other members straight away.
        draad_ = std::thread([this] { lus(); });
    }
    ~BestandDienst() {
        // The flag is set before the connection is made, so the loop sees it once `accept`
        // returns. Joining here keeps the thread from outliving the members it uses.
        stop_ = true;
        boost::system::error_code ec;
        boost::asio::ip::tcp::socket s(io_);
        s.connect(acceptor_.local_endpoint(), ec);  // wakes the accept
        draad_.join();
    }
    BestandDienst(const BestandDienst&) = delete;
    BestandDienst& operator=(const BestandDienst&) = delete;

    std::string adres(const std::string& pad) const { return "http://127.0.0.1:" + std::to_string(poort_) + pad; }
    // May be called while the server runs; a second answer for the same path replaces the first.
    void zet(const std::string& pad, Antwoord a) {
        std::lock_guard s(slot_);
        antwoorden_[pad] = std::move(a);
    }
    int vragen(const std::string& pad) {
        std::lock_guard s(slot_);
        // A path nobody asked for gets a new counter at 0, so even this lookup writes to the map
        // and needs the lock.
        return tellers_[pad];
    }

private:
    void lus() {
        namespace http = boost::beast::http;
        while (!stop_) {
            boost::system::error_code ec;
            boost::asio::ip::tcp::socket s(io_);
            acceptor_.accept(s, ec);
            // Going on leads back to the `stop_` test, so the destructor's own connection ends the
            // loop unanswered.
            if (ec || stop_) continue;
            boost::beast::flat_buffer buf;
            http::request<http::string_body> vraag;
            http::read(s, buf, vraag, ec);
            if (ec) continue;
            std::string pad(vraag.target());
            // Stands for paths without a set answer; those requests are counted too.
            Antwoord a{404, "", false};
            {
                // The answer is copied under the lock and sent after it is released, so a slow
                // client does not block `zet` or `vragen`.
                std::lock_guard sl(slot_);
                ++tellers_[pad];
                if (auto it = antwoorden_.find(pad); it != antwoorden_.end()) a = it->second;
            }
            http::response<http::string_body> antw{static_cast<http::status>(a.status), 11};
            antw.body() = a.lichaam;
            // `prepare_payload` writes a Content-Length from the body; a chunked answer goes out
            // without one.
            if (a.zonderLengte)
                antw.chunked(true);
            else
                antw.prepare_payload();
            // Each connection carries one request, and the client is told so before the socket is
            // shut down.
            antw.keep_alive(false);
            http::write(s, antw, ec);
            s.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
        }
    }

    // Declared before the acceptor, which is built on it and must be destroyed first.
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::uint16_t poort_ = 0;
    // Atomic because the destructor sets it while the server thread reads it without the lock.
    std::atomic<bool> stop_{false};
    // Guards the two maps below, which the tests and the server thread share.
    std::mutex slot_;
    std::map<std::string, Antwoord> antwoorden_;
    std::map<std::string, int> tellers_;
    std::thread draad_;
};

}  // namespace zindra::proef
