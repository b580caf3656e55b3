#pragma once
// The program's built-in configuration, built once at start-up and kept by the shell
// for the life of the process. Nothing in it changes at run time.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/config/webbestanden.hpp"

namespace zindra::app::config {

struct Identiteit {
    std::string_view productnaam;    // window titles and menus
    std::string_view versie;         // "1.0.0"
    std::string_view identificatie;  // reverse-DNS application identifier; names the data and log folders
};

struct Versie {
    std::uint32_t hoofd = 0, bij = 0, fix = 0;
    friend bool operator==(const Versie&, const Versie&) = default;
};

/// Parses "MAJOR.MINOR.PATCH" (plain digits, no leading zeros); none for anything else.
std::optional<Versie> lees_versie(std::string_view tekst);

struct Pakket {
    std::string_view naam;
    Versie versie;
    std::string_view auteurs;
    std::string_view beschrijving;
    std::string_view interne_naam;
};

struct BijwerkInstellingen {
    /// Base64 of the minisign public-key file against which every package is verified.
    std::string_view publieke_sleutel;
    /// A signature must name the version it was made for.
    bool versie_in_handtekening = true;
    std::string_view windows_installatie;  // "passive"
    /// The update sources: base addresses of the release lists, one per line, with comments.
    std::string_view bronnen;
};

inline constexpr std::size_t pictogram_zijde = 32;
using Pictogram = std::array<std::uint8_t, pictogram_zijde * pictogram_zijde * 4>;  // 8-bit RGBA, rows top down

struct Context {
    Identiteit identiteit;
    /// Content-security policy served with every interface file, script hashes included.
    std::string beleid;
    /// Where the shell loads the interface from while developing; only in development builds.
    std::optional<std::string_view> ontwikkelserver;
    BijwerkInstellingen bijwerken;
    Pakket pakket;
    std::span<const Webbestand> bestanden;
    std::span<const std::string_view> script_hashes;
    Pictogram vensterpictogram;
};

/// The policy without scripts' hashes, as the program fixes it.
inline constexpr std::string_view basisbeleid =
    "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; "
    "connect-src 'self'";

/// `basisbeleid` plus "; script-src 'self'" and the hashes.
std::string maak_beleid(std::span<const std::string_view> hashes);

/// The default window icon: a dark rounded tile with an orange ring around a flame.
Pictogram teken_vensterpictogram();

/// The program's name, version and identifier: what a start needs before the rest is built.
Identiteit identiteit();

Context bouw_context();

struct Kopregel {
    std::string_view naam;
    std::string waarde;
};

/// The headers every interface file is served with: its type, the policy and no type sniffing.
std::array<Kopregel, 3> kopregels(const Context& context, std::string_view mime);

}  // namespace zindra::app::config
