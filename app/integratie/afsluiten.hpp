// Quitting while the user has an appointment with himself: a burning round or
// a closed vault refuses the user's quit; the end of the session always wins.
#pragma once

#include <optional>
#include <string_view>

#include "app/integratie/schil.hpp"

namespace zindra::app::toestand {
class Gedeeld;
}

namespace zindra::app::integratie {

// Why quitting is refused now, or none. Takes the state lock briefly: never
// call it while holding that lock.
std::optional<std::string_view> stop_weigering(const toestand::Gedeeld& g);
std::optional<std::string_view> stop_weigering(schil::Schil& s);

// Tells the user: a log line, the main window, and the reason as a warning.
void meld_weigering(schil::Schil& s, std::string_view reden);

// The answer to a quit request: true lets it through, and so does every quit
// before start-up switched the guard on (Schilomgeving::afsluiten_bewaakt). A
// quit that the session sends on log out, restart or shut down always goes
// through. A refusal is told to the user on a short-lived thread; this returns
// at once.
enum class Afsluitvraag { Gebruiker, Sessie };
bool bewaak_afsluiten(schil::Schil& s, Afsluitvraag vraag);

}  // namespace zindra::app::integratie
