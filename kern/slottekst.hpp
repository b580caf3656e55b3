// What the lock page and the lock window say: why the lock is closed, until
// when, and what the user can do about it. Also the shared duration and moment
// texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kern/json.hpp"
#include "kern/kalender.hpp"
#include "kern/staat.hpp"

namespace zindra::kern {

enum class SlotActie : std::uint8_t { Ontgrendel = 0, Sleutel = 1, Verder = 2, Ontsteek = 3, Toestemming = 4 };
const char* slotactie_woord(SlotActie a);

struct SlotKnop {
    SlotActie soort = SlotActie::Verder;
    std::string label;
    bool operator==(const SlotKnop&) const = default;
};

struct SlotWeergave {
    std::optional<SlotKnop> actie;
    std::string titel;
    std::string ondertitel;
    std::string primair;
    bool open = false;
    bool operator==(const SlotWeergave&) const = default;
};

// The user may light the flame from the lock unless strict mode leaves that to
// a chip that the group knows.
bool mag_ontsteken(const Staat& s);

SlotWeergave slot_tekst(const Staat& s, std::string_view naam, bool vangnetBlok, Bereik bereik, bool magOntsteken,
                        Moment nu, const Tijdzone& tz);
SlotWeergave verder_tekst(std::string_view naam);

enum class Afronden : std::uint8_t { Omlaag, Omhoog };  // to whole minutes

// "{} min" below an hour (at least 1), else "{} u" or "{} u {:02} m".
std::string duur_tekst(std::int64_t seconden, Afronden afronden);
// "HH:MM" today, "morgen HH:MM" tomorrow, else the weekday's two letters first.
std::string moment_tekst(Moment moment, Moment nu, const Tijdzone& tz);

std::string tegoed_op_ronde_klaar();
std::string tegoed_op_tekst(std::int64_t focusMinutes, std::int64_t earnMinutes);

// The object {"titel", "ondertitel", "primair", "actie", "open"}.
Json slotweergave_json(const SlotWeergave& w);
// Adds it to an enclosing object under the key "tekst".
void slotweergave_naar_json(Json& object, const SlotWeergave& w);

}  // namespace zindra::kern
