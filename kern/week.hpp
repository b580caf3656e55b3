// The strip of the last seven local days, today last, with each day's counted
// rounds and focus minutes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kern/json.hpp"
#include "kern/kalender.hpp"
#include "kern/staat.hpp"

namespace zindra::kern {

struct WeekDag {
    std::string dag;     // day key
    std::string letter;  // the weekday's initial
    std::int64_t rondes = 0;
    std::int64_t focusMinuten = 0;
    bool vandaag = false;
    bool operator==(const WeekDag&) const = default;
};

// The day `k` days before today (0 is today).
WeekDag week_dag(std::int64_t k, const Datum& vandaag, const Staat& s);
// Seven consecutive calendar dates, oldest first, ending with nu's local date.
std::vector<WeekDag> maak_week(const Staat& s, Moment nu, const Tijdzone& tz);

// The array of {"dag", "letter", "rondes", "focusMinuten", "vandaag"} objects.
Json week_json(const std::vector<WeekDag>& week);
// Adds it to an enclosing object under the key "week".
void week_naar_json(Json& object, const std::vector<WeekDag>& week);

}  // namespace zindra::kern
