// The flame cycle: lighting a round, counting it at the hearth, aborting it,
// the pause after it, spending credit in slices that open the lock, taking a
// key, closing a session, and the tick that brings the state up to a moment.
// No operation fails: one that does not apply changes nothing or says so in
// its result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
// Aborts the burning round: the streak breaks and the day counts an aborted
// round. False (and no change) when no round burns at `nu`; a round whose end
// has passed is the tick's to end.
bool doof(Werkstaat& ws, Moment nu);
// Puts a carried flame back at the hearth; false in any other phase.
bool leg_terug(Werkstaat& ws);
// Ends a pause that is still running; nothing otherwise.
void sla_pauze_over(Staat& s, Moment nu);

enum class ScrollUitslag : std::uint8_t { Geopend, VlamBrandt, GeenTegoed };
// Opens a session of `minuten` (at least 1) paid from the credit, at most the
// credit; earn mode only, never during a round or an open session.
ScrollUitslag start_scroll(Werkstaat& ws, Moment nu, std::int64_t minuten);
// Closes the open session now, the seconds left returning as its mode allows.
void stop_scroll(Werkstaat& ws, Moment nu);
// Takes a key: a session of the key length, counted on the day; under the
// strict way out the next key waits longer for each key taken today. False
// (and no change) while a key is blocked or a session is open.
bool neem_sleutel(Werkstaat& ws, Moment nu);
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

// A fact's name: the prefix and the moment its round or session started, or,
// when that is unknown, "x:" with `nu` and a fresh random number.
std::string feit_id(const Werkstaat& ws, std::string_view voorvoegsel, OptMoment start, Moment nu);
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
void stuur_melding(Werkstaat& ws, Moment due, Moment nu, MeldingSoort soort, std::string titel, std::string tekst);

// A fresh random number from the working record's source.
std::uint64_t toeval(const Werkstaat& ws, Moment nu);

}  // namespace zindra::kern
