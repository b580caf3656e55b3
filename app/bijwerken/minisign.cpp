/*
 * Parses minisign keys and signature files and checks a file's bytes against them. Both readers
 * first undo an optional outer Base64 layer, split the text into lines and decode the binary
 * fields by fixed offsets. Verification takes those two results, and the trusted comment it
 * returns is what the version lookup is meant to be given. Failures come back as error texts or an
 * empty optional.
 */
#include "app/bijwerken/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace zindra::app::bijwerken {

namespace {

constexpr std::string_view onvertrouwd = "untrusted comment:";
// The trailing space belongs to the prefix: what follows it is signed byte for byte, so one
// character more or less would break the global signature.
constexpr std::string_view vertrouwd_kop = "trusted comment: ";

std::string_view zonder_blanco(std::string_view s) {
    auto wit = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && wit(s.front())) s.remove_prefix(1);
    while (!s.empty() && wit(s.back())) s.remove_suffix(1);
    return s;
}

// The decoder can stop at a foreign character and still report success, hence the test that it
// reached the end. The buffer is sized generously: 56 characters give 45 bytes of room for 42
// decoded ones.
std::optional<std::vector<std::uint8_t>> base64(std::string_view s) {
    s = zonder_blanco(s);
    std::vector<std::uint8_t> uit(s.size() / 4 * 3 + 3);
    std::size_t lengte = 0;
    const char* eind = nullptr;
    if (sodium_base642bin(uit.data(), uit.size(), s.data(), s.size(), nullptr, &lengte, &eind,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        eind != s.data() + s.size())
        return std::nullopt;
    uit.resize(lengte);
    return uit;
}

// The lines are views into t, so its text must outlive them. Empty lines at the end are dropped,
// so a final newline does not change the count the readers test; empty lines in between do count.
std::vector<std::string_view> regels(std::string_view t) {
    std::vector<std::string_view> uit;
    while (!t.empty()) {
        auto n = t.find('\n');
        std::string_view r = t.substr(0, n);
        if (!r.empty() && r.back() == '\r') r.remove_suffix(1);
        uit.push_back(r);
        if (n == std::string_view::npos) break;
        t.remove_prefix(n + 1);
    }
    while (!uit.empty() && uit.back().empty()) uit.pop_back();
    return uit;
}

// The configuration and release lists may carry a minisign file Base64-encoded
// as a whole; a text that decodes to one is taken in its decoded form.
std::string uitgepakt(std::string_view tekst) {
    std::string_view t = zonder_blanco(tekst);
    // A bare key line is valid Base64 as well, but its decoded bytes do not begin with the comment
    // prefix, so it is returned undecoded.
    if (!t.starts_with(onvertrouwd) && t.find('\n') == std::string_view::npos) {
        if (auto b = base64(t)) {
            std::string binnen(b->begin(), b->end());
            if (binnen.starts_with(onvertrouwd)) return binnen;
        }
    }
    return std::string(t);
}

}  // namespace

std::expected<MinisignSleutel, std::string> lees_minisign_sleutel(std::string_view tekst) {
    // sodium_init may be called repeatedly and gives 1 when already done, so only a negative
    // result is a failure.
    if (sodium_init() < 0) return std::unexpected("libsodium start niet");
    // Must stay a named variable: r and regel point into it.
    std::string t = uitgepakt(tekst);
    auto r = regels(t);
    std::string_view regel;
    if (r.size() == 2 && r[0].starts_with(onvertrouwd))
        regel = r[1];
    else if (r.size() == 1)
        regel = r[0];
    else
        return std::unexpected("publieke sleutel heeft een onbekende vorm");
    auto b = base64(regel);
    // 42 bytes: 2 for the algorithm, 8 for the key id, 32 for the public key.
    if (!b || b->size() != 42) return std::unexpected("publieke sleutel is onleesbaar");
    if ((*b)[0] != 'E' || (*b)[1] != 'd') return std::unexpected("publieke sleutel heeft een onbekend algoritme");
    MinisignSleutel s;
    std::memcpy(s.id.data(), b->data() + 2, 8);
    std::memcpy(s.publiek.data(), b->data() + 10, 32);
    return s;
}

std::expected<MinisignHandtekening, std::string> lees_minisign_handtekening(std::string_view tekst) {
    if (sodium_init() < 0) return std::unexpected("libsodium start niet");
    std::string t = uitgepakt(tekst);
    auto r = regels(t);
    // After the untrusted comment come the file's signature, the trusted comment and the global
    // signature, in that order.
    if (r.size() != 4 || !r[0].starts_with(onvertrouwd) || !r[2].starts_with(vertrouwd_kop))
        return std::unexpected("handtekening heeft een onbekende vorm");
    auto kern = base64(r[1]);
    // 74 bytes: 2 for the algorithm, 8 for the key id, 64 for the signature.
    if (!kern || kern->size() != 74) return std::unexpected("handtekening is onleesbaar");
    MinisignHandtekening h;
    if ((*kern)[0] != 'E' || ((*kern)[1] != 'd' && (*kern)[1] != 'D'))
        return std::unexpected("handtekening heeft een onbekend algoritme");
    h.voorgehasht = (*kern)[1] == 'D';
    std::memcpy(h.id.data(), kern->data() + 2, 8);
    std::memcpy(h.handtekening.data(), kern->data() + 10, 64);
    h.vertrouwd = std::string(r[2].substr(vertrouwd_kop.size()));
    auto globaal = base64(r[3]);
    if (!globaal || globaal->size() != 64) return std::unexpected("handtekening is onleesbaar");
    std::memcpy(h.globaal.data(), globaal->data(), 64);
    return h;
}

std::expected<std::string, std::string> verifieer_minisign(const MinisignSleutel& sleutel,
                                                           const MinisignHandtekening& h, std::string_view bestand) {
    if (sodium_init() < 0) return std::unexpected("libsodium start niet");
    // Comparing ids gives a clearer error for a wrong key; a match proves nothing by itself, the
    // signature checks below do.
    if (h.id != sleutel.id) return std::unexpected("handtekening is met een andere sleutel gezet");
    const auto* data = reinterpret_cast<const unsigned char*>(bestand.data());
    int ok;
    if (h.voorgehasht) {
        // The full 64 bytes, without a key, are what the signer signed; a shorter hash would make
        // every prehashed signature fail.
        unsigned char hash[crypto_generichash_BYTES_MAX];
        crypto_generichash(hash, sizeof hash, data, bestand.size(), nullptr, 0);
        ok = crypto_sign_verify_detached(h.handtekening.data(), hash, sizeof hash, sleutel.publiek.data());
    } else {
        ok = crypto_sign_verify_detached(h.handtekening.data(), data, bestand.size(), sleutel.publiek.data());
    }
    if (ok != 0) return std::unexpected("handtekening klopt niet bij het bestand");
    // The global signature covers the 64 raw signature bytes followed directly by the comment. A
    // comment taken from another file's signature therefore fails, even if the same key signed it.
    std::string gebonden(reinterpret_cast<const char*>(h.handtekening.data()), h.handtekening.size());
    gebonden += h.vertrouwd;
    if (crypto_sign_verify_detached(h.globaal.data(), reinterpret_cast<const unsigned char*>(gebonden.data()),
                                    gebonden.size(), sleutel.publiek.data()) != 0)
        return std::unexpected("het vertrouwde commentaar is niet ondertekend");
    return h.vertrouwd;
}

// The first matching field wins: "file:a" tab "version: 1.2" gives "1.2" on the second round. A
// field with nothing after the colon gives an empty string rather than none, so callers must test
// for both.
std::optional<std::string> versie_uit_commentaar(std::string_view vertrouwd) {
    constexpr std::string_view veld = "version:";
    while (true) {
        auto tab = vertrouwd.find('\t');
        std::string_view deel = vertrouwd.substr(0, tab);
        if (deel.starts_with(veld)) return std::string(zonder_blanco(deel.substr(veld.size())));
        if (tab == std::string_view::npos) return std::nullopt;
        vertrouwd.remove_prefix(tab + 1);
    }
}

}  // namespace zindra::app::bijwerken
