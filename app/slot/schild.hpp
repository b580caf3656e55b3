// The lock window over a locked application or site, and the floating flame
// following the state: the parts of the windows that read or keep state.
#pragma once
#include "app/toestand/gedeeld.hpp"
#include "app/integratie/schil.hpp"
#include "app/toestand/toestand.hpp"

#include <expected>
#include <functional>
#include <string>

namespace zindra::app::slot {

// Stores the target and raises the lock window, made when needed; the window
// fetches its new state on the event "schild".
void toon_schild(schil::Schil& s, toestand::Gedeeld& g, toestand::SchildDoel doel);

// Forgets the target and hides the lock window; with BedekteApp::NaarVoren,
// brings the covered application back to the front. A failure costs a warning
// only.
void haal_app_terug(schil::Schil& s, toestand::Gedeeld& g, toestand::BedekteApp bedekt, const toestand::AppTerughaler& terughaler);

// The floating flame after the preference and the round; the clock is read
// only while the preference is on.
void houd_mini_bij(schil::Schil& s, const toestand::Gedeeld& g);

}  // namespace zindra::app::slot
