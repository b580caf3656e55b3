// What the menu-bar item shows, computed by every commit and applied on the
// main thread only when it changed.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace zindra::app::toestand {

enum class KnopSoort : std::uint8_t { Ontsteek = 0, HaalBinnen = 1, Niets = 2 };

struct MenubalkStand {
    std::string tooltip;
    std::string status;
    std::string knop;  // empty: no action line
    std::optional<std::string> titel;
    std::optional<std::string> bijwerken;
    std::optional<std::string> stop;  // why stopping must wait
    bool aftellen = false;
    KnopSoort knopSoort = KnopSoort::Niets;
    bool operator==(const MenubalkStand&) const = default;
};

// The last applied state, behind its own short lock (taken under the state
// lock, never the other way round).
class MenubalkGeheugen {
public:
    // Stores `nieuw` when it differs from the stored one and gives back the
    // previous one (none the first time); gives nothing when they are equal.
    std::optional<std::optional<MenubalkStand>> vervang(const MenubalkStand& nieuw);
    std::optional<MenubalkStand> huidig() const;

private:
    mutable std::mutex slot_;
    std::optional<MenubalkStand> stand_;
};

}  // namespace zindra::app::toestand

namespace zindra::app::toestand {

struct Toestand;
struct AppEigenschappen;

// The menu-bar state for the shared state at `nu`.
MenubalkStand bereken_menubalk(const Toestand& t, std::int64_t nu, const AppEigenschappen& eig);

}  // namespace zindra::app::toestand
