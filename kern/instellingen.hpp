// The lock's settings as the user changes them: the settings as a whole, the
// safety net and its 24-hour way off, and a clean slate. Whether a loosening
// step must wait for the round or the vault is the caller's to ask first.
#pragma once

#include <cstdint>

#include "kern/staat.hpp"

namespace zindra::kern {

inline constexpr std::int64_t vangnet_bedenktijd = 86'400'000;  // ms

// Takes new settings: the safety net stays on (it goes off only through its
// own request), a shut vault keeps its mode, windows, way out and key length,
// and the numbers are bounded. A session open across a change of mode closes
// as the old mode would close it.
void wijzig_config(Werkstaat& ws, Configuratie nieuw, Moment nu);
// Switches the safety net on, cancelling a pending switch-off.
void vangnet_aan(Staat& s);
// Asks for the net to go off a day from `nu`; a pending request keeps its moment.
void vraag_vangnet_uit(Staat& s, Moment nu);
void annuleer_vangnet_uit(Staat& s);
// A fresh state that keeps only the settings and the known chip roles; the
// queued facts go too.
void schone_lei(Werkstaat& ws);

}  // namespace zindra::kern
