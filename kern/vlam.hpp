// The flame cycle: lighting a round, counting it at the hearth, the pause
// after it, spending credit in slices that open the lock, closing a session,
// and the tick that brings the state up to a moment. No operation fails: one
// that does not apply changes nothing or says so in its result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kern/kalender.hpp"
#include "kern/staat.hpp"

namespace zindra::kern {

inline constexpr std::int64_t kleinste_plak = 60;       // seconds
inline constexpr std::int64_t grootste_plak = 300;      // seconds
inline constexpr std::int64_t melding_max_leeftijd = 120'000;  // ms

// Lights a round in "atHearth" or "carried"; false (and no change) otherwise.
bool ontsteek(Werkstaat& ws, Moment nu);
// Counts the round that waits at the hearth; nothing in any other phase.
void tel_ronde(Werkstaat& ws, Moment nu);
// Opens a session of n seconds paid from the credit (callers choose n).
void open_sessie(Werkstaat& ws, Moment nu, std::uint64_t n);
// Closes the session with `rest` seconds unused; nothing without a session.
// The rest counts at most the session's planned length.
void sluit_sessie(Werkstaat& ws, Moment nu, std::uint64_t rest);
// Closes a session that is still open when the lock mode changes, as the mode
// it was opened under would have closed it: the unused seconds return to the
// credit only when that mode was earn mode (a free key never becomes credit).
// Callers run it before or after switching the mode; nothing without a session.
void sluit_sessie_onder_modus(Werkstaat& ws, SlotModus oude_modus, Moment nu);
// Spends a slice of credit from the lock page or the menu.
PlakUitslag verzilver_plak(Werkstaat& ws, Moment nu);
// Ends what is due at `nu`: the round, the session, the pause, and (while not
// linked) the safety net's switch-off. True when something was due, so the state
// changed; false when the tick left everything as it was.
bool tik(Werkstaat& ws, Moment nu);

Feit feit_ronde(const Werkstaat& ws, const Tijdzone& tz, OptMoment start, Moment nu);
std::optional<Feit> feit_sessie(const Werkstaat& ws, const Tijdzone& tz, Moment nu, std::uint64_t rest);

// Stores the counters as those of nu's local day.
void zet_dag(Werkstaat& ws, Moment nu, const DagStats& dag);
// Adds a fact's change to a day's counters (saturating).
DagStats plus_som(const DagStats& dag, const DagSom& som);
// Adds a fact's change to the counters of nu's local day.
void tel_bij_dag(Werkstaat& ws, Moment nu, const DagSom& som);

void meld_bericht(Werkstaat& ws, std::string tekst, BerichtStijl stijl);
void meld_succes(Werkstaat& ws, std::string tekst);
// Queues a notification unless its due moment lies more than two minutes back.
void stuur_melding(Werkstaat& ws, Moment due, Moment nu, const char* soort, std::string titel, std::string tekst);

// A fresh random number from the working record's source.
std::uint64_t toeval(const Werkstaat& ws, Moment nu);

}  // namespace zindra::kern
