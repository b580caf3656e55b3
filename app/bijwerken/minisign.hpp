// Verifying minisign signatures with libsodium: Ed25519 over the file itself
// ("Ed") or over its BLAKE2b-512 hash ("ED"), plus the global signature that
// binds the trusted comment to the file's signature.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace zindra::app::bijwerken {

struct MinisignSleutel {
    std::array<std::uint8_t, 8> id{};
    std::array<std::uint8_t, 32> publiek{};
};

// A public key: the key file ("untrusted comment: ..." and a Base64 line), the
// Base64 line alone, or either of those Base64-encoded once more (the form the
// configuration carries).
std::expected<MinisignSleutel, std::string> lees_minisign_sleutel(std::string_view tekst);

struct MinisignHandtekening {
    bool voorgehasht = false;  // "ED": the signature covers BLAKE2b-512 of the file
    std::array<std::uint8_t, 8> id{};
    std::array<std::uint8_t, 64> handtekening{};
    std::string vertrouwd;  // the trusted comment, without "trusted comment: "
    std::array<std::uint8_t, 64> globaal{};
};

// A signature file of four lines, or that file Base64-encoded once more.
std::expected<MinisignHandtekening, std::string> lees_minisign_handtekening(std::string_view tekst);

// Gives the trusted comment when the signature was made by this key over
// these bytes and the trusted comment is the signed one.
std::expected<std::string, std::string> verifieer_minisign(const MinisignSleutel& sleutel,
                                                           const MinisignHandtekening& h, std::string_view bestand);

// The version a trusted comment names: the value of its field "version:"
// (fields are separated by tabs). None when there is no such field.
std::optional<std::string> versie_uit_commentaar(std::string_view vertrouwd);

}  // namespace zindra::app::bijwerken
