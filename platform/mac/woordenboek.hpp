// A browser's scripting dictionary: the codes that name the URL of the front
// tab, read from the .sdef file its bundle declares and remembered per
// browser for the life of the process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/apps.hpp"
#include "platform/mac/macbureaublad.hpp"

namespace zindra::platform::mac {

struct WoordenboekUitslag {
    enum class Soort : std::uint8_t { Termen = 0, GeenTermen = 1, GeenBundel = 2 };
    using enum Soort;
    Soort soort = GeenBundel;
    TabTermen termen;
    bool operator==(const WoordenboekUitslag&) const = default;
};

TabTermen standaard_termen(BrowserSoort soort);

// The state of one walk over a dictionary.
struct WoordenboekStand {
    struct Tabblad {
        Code code = 0;
        std::string type;
    };
    std::string klasse;
    std::optional<Code> vensterklasse;
    std::string doel;  // "current tab" or "active tab"
    std::optional<Tabblad> tabblad;
    std::vector<std::pair<std::string, Code>> adressen;  // (class, code) of every URL property

    explicit WoordenboekStand(BrowserSoort soort)
        : doel(soort == BrowserSoort::Safari ? "current tab" : "active tab") {}
};

struct Tag {
    bool eind = false;
    std::string_view naam;
    bool zelfsluitend = false;
    std::string_view attributen;
};

void loop_woordenboek(WoordenboekStand& stand, const Tag& tag);
// The raw value of a quoted attribute.
std::optional<std::string_view> lees_attribuut(std::string_view attributen, std::string_view sleutel);
std::optional<Code> ontcijfer_entiteit(std::optional<std::string_view> waarde);
// One forward pass over the text, no tree; malformed input ends the walk.
void scan_woordenboek(std::string_view tekst, WoordenboekStand& stand);
// The terms a finished walk gives, or none when the tab terms are missing.
std::optional<TabTermen> beslis_termen(const WoordenboekStand& stand);

inline constexpr std::uintmax_t max_woordenboek = 4u * 1024 * 1024;

WoordenboekUitslag lees_woordenboek(Macbureaublad& p, std::string_view id, BrowserSoort soort, const std::string& pad);
// A running copy (`lopend`, its process) may show where the bundle is.
WoordenboekUitslag zoek_codes(Macbureaublad& p, std::string_view id, BrowserSoort soort, std::optional<std::int32_t> lopend);

}  // namespace zindra::platform::mac
