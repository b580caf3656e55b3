// The guard's desktop services of this session, chosen at start by what the
// session offers: X11 with an EWMH window manager (front application and
// hiding through the window manager), X11 without one, Wayland (the front
// application through the accessibility bus; hiding is not possible), no
// display, no accessibility bus. Every service answers honestly in each case.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/diensten.hpp"
#include "platform/tabdienst.hpp"

namespace zindra::platform::linux_bureau {

// The one line the user reads when the session cannot enforce what the lock claims.
inline constexpr std::string_view beperking_geen_scherm =
    "Zindra ziet hier geen bureaublad: apps en websites worden niet bewaakt.";
inline constexpr std::string_view beperking_wayland =
    "In een Wayland-sessie kan Zindra geblokkeerde apps niet verbergen; websites gaan wel naar de slotpagina.";
inline constexpr std::string_view beperking_geen_beheerder =
    "Zonder vensterbeheerder kan Zindra geblokkeerde apps niet verbergen.";
inline constexpr std::string_view beperking_geen_bus =
    "Zindra kan hier niet in je browsers kijken: de toegankelijkheid van deze sessie ontbreekt.";
inline constexpr std::string_view beperking_toegankelijkheid_uit =
    "De toegankelijkheid staat uit: Zindra ziet niet welke websites je browsers tonen.";

struct Wachterbureau {
    std::unique_ptr<Werkruimte> werkruimte;
    std::unique_ptr<Toegang> toegang;
    std::unique_ptr<Tabdienst> tabs;  // none without an accessibility bus
    std::function<std::optional<std::string>()> beperking;
};

// The services of this session; `basis` keeps answering what the guard does
// not need (installed applications, icons, opening an address) and must
// outlive the result.
Wachterbureau kies_wachterbureau(Werkruimte& basis);

}  // namespace zindra::platform::linux_bureau
