// Showing one system notification through the desktop's facility. Callers
// check the preference meldingen themselves.
#pragma once

#include <optional>
#include <string>

#include "app/toestand/buitenwereld.hpp"

namespace zindra::app::toestand {

// Shows it, or in a test copy only logs it; a failure is logged with its cause.
// Without a facility (the test host, before start-up) nothing happens. May
// wait on the notification daemon: not for the state lock.
void toon_melding(Meldingen* m, const std::string& titel, const std::string& tekst, bool proef = false);

class Gedeeld;

// After the watchdog brought the program back: the text of the notification
// "Zindra is terug" when a round burns or the vault is closed and the user
// wants notifications; none otherwise. Takes the state lock briefly.
std::optional<std::string> terugkeer_melding(const Gedeeld& g);

}  // namespace zindra::app::toestand
