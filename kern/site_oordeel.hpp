// Whether a browser tab shows a locked site, and on whose behalf: the lock's
// own site list, or the safety net that keeps adult websites closed while it
// is on. Used by the guard on values it copied from the shared state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zindra::kern {

enum class BlokSoort : std::uint8_t { Slot = 0, Vangnet = 1 };
// "slot" or "vangnet".
const char* blok_woord(BlokSoort s);

struct SiteOordeel {
    bool dicht = false;
    BlokSoort soort = BlokSoort::Slot;
    std::string naam;                  // shown on the lock page and in the lock window
    std::optional<std::string> terug;  // where to return once the lock opens; never for the safety net
    bool operator==(const SiteOordeel&) const = default;
};

// The safety net's built-in filter.
std::span<const std::string_view> vangnet_domeinen();
std::span<const std::string_view> vangnet_uitzonderingen();
std::span<const std::string_view> vangnet_woorden();
std::span<const std::string_view> vangnet_extensies();
std::span<const std::string_view> vangnet_labels();

// The tab shows the program's own lock page at this port: "http://" (exactly)
// may be left off, and the host and port stand alone or before a path.
bool is_slotpagina_adres(std::string_view adres, std::uint16_t poort);

// True when the safety net's filter catches this normalised host (and path).
bool vangnet_vangt(std::string_view host, std::string_view pad);

// `adres` as read from the tab; `poort` the lock page's own port; `dicht`
// whether the lock is closed here now; `sites` the lock's site rules.
SiteOordeel beoordeel_adres(std::string_view adres, std::uint16_t poort, bool vangnet, bool dicht,
                            const std::vector<std::string>& sites);

}  // namespace zindra::kern
