#include "app/slot/slotadres.hpp"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace zindra::app::slot {

namespace {

constexpr std::size_t max_naam_tekens = 120;
constexpr std::size_t max_terug_bytes = 2000;

bool onveranderd(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// The first `max` Unicode scalar values; a byte that starts no valid sequence
// counts as one character, so the cut never splits a character.
std::string_view eerste_tekens(std::string_view s, std::size_t max) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < max && i < s.size(); ++n) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t lengte = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        std::size_t k = 1;
        while (k < lengte && i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80) ++k;
        i += k;
    }
    return s.substr(0, i);
}

}  // namespace

std::string codeer_url(std::string_view tekst) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uit;
    uit.reserve(tekst.size());
    for (char ch : tekst) {
        auto c = static_cast<unsigned char>(ch);
        if (onveranderd(c)) {
            uit.push_back(ch);
        } else {
            uit.push_back('%');
            uit.push_back(hex[c >> 4]);
            uit.push_back(hex[c & 0xF]);
        }
    }
    return uit;
}

std::string onderteken(std::string_view sleutel, std::string_view soort, std::string_view naam,
                       std::string_view terug) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium kon niet starten");
    crypto_auth_hmacsha256_state st;
    // A key longer than the block is hashed first, a shorter one padded: the
    // HMAC construction itself, as libsodium implements it.
    crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(sleutel.data()), sleutel.size());
    static constexpr unsigned char nul = 0;
    auto voeg = [&st](std::string_view d) {
        crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(d.data()), d.size());
    };
    voeg(soort);
    crypto_auth_hmacsha256_update(&st, &nul, 1);
    voeg(naam);
    crypto_auth_hmacsha256_update(&st, &nul, 1);
    voeg(terug);
    std::array<unsigned char, crypto_auth_hmacsha256_BYTES> mac{};
    crypto_auth_hmacsha256_final(&st, mac.data());
    sodium_memzero(&st, sizeof st);
    std::array<char, 17> hex{};
    sodium_bin2hex(hex.data(), hex.size(), mac.data(), 8);
    return std::string(hex.data(), 16);
}

bool handtekening_klopt(std::string_view sleutel, std::string_view soort, std::string_view naam,
                        std::string_view terug, std::string_view h) {
    // The fields are joined with NUL bytes: a NUL inside one would move the
    // boundary, so "a\0b" + "c" could pass for "a" + "b\0c".
    for (std::string_view veld : {soort, naam, terug})
        if (veld.find('\0') != std::string_view::npos) return false;
    return gelijk_in_vaste_tijd(h, onderteken(sleutel, soort, naam, terug));
}

bool gelijk_in_vaste_tijd(std::string_view a, std::string_view b) {
    // The length is no secret (a token's or a signature's is fixed).
    if (a.size() != b.size()) return false;
    if (sodium_init() < 0) throw std::runtime_error("libsodium kon niet starten");
    return a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string slotpagina_adres(std::string_view sleutel, std::uint16_t poort, const kern::SiteOordeel& oordeel) {
    std::string_view soort = kern::blok_woord(oordeel.soort);
    std::string_view naam = eerste_tekens(oordeel.naam, max_naam_tekens);
    bool met_terug = oordeel.terug && oordeel.terug->size() <= max_terug_bytes;
    std::string_view terug = met_terug ? std::string_view(*oordeel.terug) : std::string_view();
    std::string uit = "http://127.0.0.1:" + std::to_string(poort) + "/slot?soort=" + std::string(soort) +
                      "&naam=" + codeer_url(naam);
    if (met_terug) uit += "&terug=" + codeer_url(terug);
    uit += "&h=" + onderteken(sleutel, soort, naam, terug);
    return uit;
}

}  // namespace zindra::app::slot
