/*
 * Builds the week strip and writes it as JSON. maak_week fixes today's local date once and asks
 * week_dag for each offset from it, so the seven days stay consistent with one another; week_json
 * and week_naar_json then only format the result.
 */
#include "kern/week.hpp"

namespace zindra::kern {

WeekDag week_dag(std::int64_t k, const Datum& vandaag, const Staat& s) {
    // The row starts at Sunday, so weekdag_index must give 0 to 6 counted from there.
    static constexpr const char* letters[] = {"Z", "M", "D", "W", "D", "V", "Z"};
    Datum datum = plus_dagen(vandaag, -k);
    WeekDag d;
    d.dag = dag_sleutel(datum);
    d.letter = letters[weekdag_index(datum)];
    // A day without stored counters stays in the strip with zeros.
    if (auto it = s.stats.find(d.dag); it != s.stats.end()) {
        d.rondes = it->second.rounds;
        d.focusMinuten = it->second.focusMinutes;
    }
    d.vandaag = k == 0;
    return d;
}

std::vector<WeekDag> maak_week(const Staat& s, Moment nu, const Tijdzone& tz) {
    // Calendar dates, not 24-hour steps, so a clock change cannot skip or repeat a day.
    Datum vandaag = lokale_datum(tz, nu);
    std::vector<WeekDag> week;
    week.reserve(7);
    for (std::int64_t k = 6; k >= 0; --k) week.push_back(week_dag(k, vandaag, s));
    return week;
}

Json week_json(const std::vector<WeekDag>& week) {
    Json lijst = Json::lijst();
    for (const auto& d : week) {
        Json o = Json::object();
        o.voeg_toe("dag", d.dag);
        o.voeg_toe("letter", d.letter);
        o.voeg_toe("rondes", d.rondes);
        o.voeg_toe("focusMinuten", d.focusMinuten);
        o.voeg_toe("vandaag", d.vandaag);
        lijst.duw(std::move(o));
    }
    return lijst;
}

void week_naar_json(Json& object, const std::vector<WeekDag>& week) { object.voeg_toe("week", week_json(week)); }

}  // namespace zindra::kern
