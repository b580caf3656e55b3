// Showing one system notification through the desktop's facility. Callers
// check the preference meldingen themselves.
#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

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

// At start, where this session's window system cannot hide locked
// applications (`lijn`, its line): the notification's text, said once also
// when the program starts hidden at login and the main window's lock card is
// never seen. None without a line, or while the user wants no notifications.
inline constexpr std::string_view beperking_titel = "Zindra kan hier geen apps verbergen";
std::optional<std::string> beperking_melding(const Gedeeld& g, std::optional<std::string> lijn);

// The window system's line as it comes, also long after start: a compositor
// that ignores hiding says so only once it ignored a hide. Each line is told
// once in the program's life, however often it goes and comes back.
class Beperkingvolger {
public:
    // The notification's text when `lijn` is one not told before (and the
    // user wants notifications); none otherwise. Safe from any thread.
    std::optional<std::string> nieuw(const Gedeeld& g, std::optional<std::string> lijn);

private:
    std::mutex slot_;
    std::set<std::string> gemeld_;
};

}  // namespace zindra::app::toestand
