// The updater facility: looks for a newer release in an ordered list of
// release lists, downloads a release's package in pieces and verifies its
// minisign signature, and installs verified package bytes in place of the
// running program's install folder. The update logic works against this interface; tests
// put their own in its place.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/bijwerken/bijwerk_http.hpp"
#include "app/bijwerken/minisign.hpp"
#include "app/bijwerken/uitgave.hpp"

namespace zindra::app::bijwerken {

// What went wrong, by what the user is told: no connection, a package that
// did not arrive intact, or anything else.
enum class BijwerkFoutSoort : std::uint8_t { Verbinding, Onbetrouwbaar, Overig };

struct BijwerkFout {
    BijwerkFoutSoort soort = BijwerkFoutSoort::Overig;
    std::string oorzaak;  // for the log
};

// Bytes received so far of one piece, and the total when the server gave it.
using Ontvangen = std::function<void(std::size_t stuk, std::optional<std::uint64_t> totaal)>;

class Bijwerker {
public:
    virtual ~Bijwerker() = default;
    // The first release list that answers decides: a release newer than the
    // running version, or none. An error when none answers within the limit.
    virtual std::expected<std::optional<Uitgave>, BijwerkFout> kijk(std::span<const std::string> lijsten,
                                                                    std::chrono::milliseconds limiet) = 0;
    // Downloads the package and verifies its signature; gives the bytes.
    virtual std::expected<std::string, BijwerkFout> haal(const Uitgave& uitgave, const Ontvangen& ontvangen) = 0;
    // Puts the package in place of the running install folder.
    virtual std::expected<void, std::string> installeer(std::string_view pakket) = 0;
};

struct NetBijwerkerOpties {
    std::string versie;           // the running version
    std::string publiekeSleutel;  // the configuration's minisign key
    bool versieInHandtekening = true;
    std::filesystem::path map;     // the install folder to replace
    std::string exeNaam;           // the executable inside it
    std::string platform;          // key in the release list
    HaalInstellingen http;         // user agent, limits, extra trust
    std::chrono::milliseconds downloadLimiet{15 * 60 * 1000};
    std::uint64_t maxPakket = 512u << 20;
};

// Over HTTP(S), minisign and the install folder.
std::unique_ptr<Bijwerker> maak_net_bijwerker(NetBijwerkerOpties opties);

}  // namespace zindra::app::bijwerken
