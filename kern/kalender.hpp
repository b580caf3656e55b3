// Local days and times, the weekly opening windows on the calendar, and the
// lock's state at a moment. Pure functions of the state, a moment and a time
// zone; `Lokaal` reads the system's zone through glibc (TZ is honoured).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kern/staat.hpp"

namespace zindra::kern {

inline constexpr std::int64_t seconde_ms = 1'000;
inline constexpr std::int64_t minuut_ms = 60'000;

// A proleptic Gregorian calendar date.
struct Datum {
    std::int64_t jaar = 1970;
    int maand = 1;  // 1..12
    int dag = 1;    // 1..31
    bool operator==(const Datum&) const = default;
    auto operator<=>(const Datum&) const = default;
};

struct UurMinuut {
    int uur = 0;     // 0..23
    int minuut = 0;  // 0..59
    bool operator==(const UurMinuut&) const = default;
};

// One occurrence of a window: [start, eind).
struct Instantie {
    Moment start = 0;
    Moment eind = 0;
    bool operator==(const Instantie&) const = default;
};

// Where the lock applies on this computer: always as set for the group, or
// only while a round burns.
enum class Bereik : std::uint8_t { Altijd = 0, Ronde = 1 };
const char* bereik_woord(Bereik b);
std::optional<Bereik> bereik_uit_woord(std::string_view w);

// Calendar arithmetic (no time zone involved).
std::int64_t dagen_sinds_epoch(const Datum& d);
Datum datum_uit_dagen(std::int64_t dagen);
Datum plus_dagen(const Datum& d, std::int64_t n);
int weekdag_index(const Datum& d);  // 0 Sunday .. 6 Saturday

// Seconds east of UTC in force at a moment.
std::int64_t utc_verschil(const Tijdzone& tz, Moment nu);

Datum lokale_datum(const Tijdzone& tz, Moment nu);
UurMinuut uur_minuut(const Tijdzone& tz, Moment nu);
// "%Y-%m-%d": at least four year digits, two-digit month and day.
std::string dag_sleutel(const Datum& d);
std::string dag_sleutel(Moment nu, const Tijdzone& tz);
// The moment at which a local date begins. A midnight that occurs twice gives
// the earlier instant; a missing one gives 01:00, then 00:00 UTC.
Moment lokale_middernacht(const Tijdzone& tz, const Datum& d);

DagStats dag_som_op(const std::map<std::string, DagStats>& stats, Moment nu, const Tijdzone& tz);

// Sums needed for the next key, by the keys already taken today.
std::int64_t sommen_voor_sleutel(std::int64_t sleutels_vandaag);

std::optional<Instantie> tijdvak_op_dag(const Tijdvak& t, std::int64_t n, Moment nu, const Tijdzone& tz);
OptMoment lopend_tijdvak(const Tijdvak& t, Moment nu, const Tijdzone& tz);
OptMoment volgend_tijdvak(const Tijdvak& t, Moment nu, const Tijdzone& tz);
OptMoment lopend_tijdvak_einde(const std::vector<Tijdvak>& lijst, Moment nu, const Tijdzone& tz);
OptMoment volgend_tijdvak_start(const std::vector<Tijdvak>& lijst, Moment nu, const Tijdzone& tz);

// A scroll session is open while its end lies after `nu`.
bool scroll_open(const Staat& s, Moment nu);
// A round burns while the phase says so and its end lies after `nu`.
bool ronde_brandt(const Staat& s, Moment nu);

SlotStand slot_stand(const Staat& s, Moment nu, const Tijdzone& tz);
SlotStand slot_stand_hier(const Staat& s, Bereik bereik, Moment nu, const Tijdzone& tz);
bool kluis_is_dicht(const Staat& s, Moment nu, const Tijdzone& tz);
SleutelBlokkade sleutel_blokkade(const Staat& s, Moment nu, const Tijdzone& tz);

}  // namespace zindra::kern
