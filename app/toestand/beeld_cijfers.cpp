#include "app/toestand/beeld_cijfers.hpp"

#include <algorithm>
#include <vector>

#include "kern/reken.hpp"

namespace zindra::app {

using namespace std::chrono;
using kern::Fase;

std::optional<year_month_day> lees_dag_sleutel(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    auto getal = [&](std::size_t van, std::size_t lengte) -> std::optional<int> {
        int n = 0;
        for (std::size_t i = van; i < van + lengte; ++i) {
            if (s[i] < '0' || s[i] > '9') return std::nullopt;
            n = n * 10 + (s[i] - '0');
        }
        return n;
    };
    auto j = getal(0, 4), m = getal(5, 2), d = getal(8, 2);
    if (!j || !m || !d) return std::nullopt;
    year_month_day dag{year{*j}, month{static_cast<unsigned>(*m)}, day{static_cast<unsigned>(*d)}};
    if (!dag.ok()) return std::nullopt;
    return dag;
}

std::string schrijf_dag_sleutel(year_month_day dag) {
    auto twee = [](unsigned n) { return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; };
    int j = static_cast<int>(dag.year());
    std::string uit = std::to_string(j);
    if (j >= 0 && j < 1000) uit.insert(0, 4 - uit.size(), '0');
    return uit + "-" + twee(static_cast<unsigned>(dag.month())) + "-" + twee(static_cast<unsigned>(dag.day()));
}

std::string_view status_regel(const kern::Staat& s, kern::Moment nu) {
    bool haard = s.knownRoles.contains("haard");
    switch (s.phase) {
        case Fase::AtHearth:
            if (s.pauseEndsAt && *s.pauseEndsAt > nu) return "Pauze · de vlam rust bij de haard";
            return haard ? "De vlam wacht bij de haard" : "De vlam wacht op jou";
        case Fase::Carried: return "Je draagt de vlam · breng hem naar je bureau";
        case Fase::Burning: return "Focus · de vlam brandt";
        case Fase::AwaitingHearth:
            return haard ? "Ronde klaar · breng de vlam naar de haard" : "Ronde klaar · haal je beloning op";
    }
    return "De vlam wacht op jou";
}

double vlam_schaal(std::int64_t streak) {
    // In hundredths, so the steps print as 0.79, 0.88, ... rather than 0.7899999.
    std::int64_t s = std::clamp<std::int64_t>(streak, 0, 7);
    return static_cast<double>(70 + 9 * s) / 100.0;
}

namespace {

bool telt(const Stats& stats, year_month_day dag) {
    auto it = stats.find(schrijf_dag_sleutel(dag));
    return it != stats.end() && it->second.rounds > 0;
}

}  // namespace

std::int64_t dag_reeks(const Stats& stats, year_month_day vandaag) {
    sys_days dag{vandaag};
    if (!telt(stats, vandaag)) dag -= days{1};
    std::int64_t n = 0;
    // A streak cannot be longer than the map; this also bounds the walk.
    while (n < static_cast<std::int64_t>(stats.size()) && telt(stats, year_month_day{dag})) {
        ++n;
        dag -= days{1};
    }
    return n;
}

std::int64_t langste_dag_reeks(const Stats& stats) {
    std::vector<sys_days> dagen;
    for (const auto& [sleutel, d] : stats)
        if (d.rounds > 0)
            if (auto dag = lees_dag_sleutel(sleutel)) dagen.push_back(sys_days{*dag});
    // Day keys in byte order are dates in order; only odd keys need the sort.
    if (!std::is_sorted(dagen.begin(), dagen.end())) std::sort(dagen.begin(), dagen.end());
    std::int64_t langste = 0, lopend = 0;
    for (std::size_t i = 0; i < dagen.size(); ++i) {
        lopend = (i > 0 && dagen[i] - dagen[i - 1] == days{1}) ? lopend + 1 : 1;
        langste = std::max(langste, lopend);
    }
    return langste;
}

std::optional<BesteDag> beste_dag(const Stats& stats) {
    const Stats::value_type* beste = nullptr;
    // The map runs in key order, so ">=" lets the later of equal days win.
    for (const auto& e : stats)
        if (e.second.rounds > 0 && (!beste || e.second.rounds >= beste->second.rounds)) beste = &e;
    if (!beste) return std::nullopt;
    return BesteDag{beste->first, beste->second.rounds, beste->second.focusMinutes};
}

std::int64_t totaal_focus_minuten(const Stats& stats) {
    std::int64_t som = 0;
    for (const auto& [sleutel, d] : stats) som = kern::plus_sat(som, d.focusMinutes);
    return som;
}

}  // namespace zindra::app
