/*
 * Computes the figures over the stored days, and the status line and flame scale from the current
 * state. The figures exist in two forms: free functions that walk the whole map, and
 * `DagenCijfers`, which keeps a summary per block of days, renews the blocks that changed and
 * joins all summaries in day order. Both forms must agree, so a change to what counts as a day, a
 * run or a best day has to be made in both.
 */
#include "app/toestand/beeld_cijfers.hpp"

#include <algorithm>
#include <vector>

#include "app/toestand/dagen_tekst.hpp"
#include "kern/reken.hpp"

namespace zindra::app::toestand {

using namespace std::chrono;
using kern::Fase;

// Accepts only ten characters with ASCII digits and dashes in place, so "2024-2-3" gives nothing.
// The length is tested first, which keeps all the indexing below within the text.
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
    // Four and two digits can still name no date, such as "2024-02-30"; converted to days, that
    // would land on a neighbouring date.
    if (!dag.ok()) return std::nullopt;
    return dag;
}

// For the years 0 to 9999 this is the inverse of `lees_dag_sleutel`: year 33 is padded to "0033".
// The padding also keeps byte order equal to date order. `twee` needs a number below 100.
std::string schrijf_dag_sleutel(year_month_day dag) {
    auto twee = [](unsigned n) { return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; };
    int j = static_cast<int>(dag.year());
    std::string uit = std::to_string(j);
    if (j >= 0 && j < 1000) uit.insert(0, 4 - uit.size(), '0');
    return uit + "-" + twee(static_cast<unsigned>(dag.month())) + "-" + twee(static_cast<unsigned>(dag.day()));
}

// The views point at string literals, so they stay valid. A pause counts until just before its
// end, as `pauzeActief` does in the view.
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

// Streak 0 gives 0.70, 1 gives 0.79, and 7 or more stays at 1.33; a negative streak counts as 0.
// The clamp comes before the multiplication, so a huge streak cannot overflow it.
double vlam_schaal(std::int64_t streak) {
    // In hundredths, so the steps print as 0.79, 0.88, ... rather than 0.7899999.
    std::int64_t s = std::clamp<std::int64_t>(streak, 0, 7);
    return static_cast<double>(70 + 9 * s) / 100.0;
}

namespace {

// A day that is stored but has no finished round does not count.
bool telt(const Stats& stats, year_month_day dag) {
    auto it = stats.find(schrijf_dag_sleutel(dag));
    return it != stats.end() && it->second.rounds > 0;
}

}  // namespace

// Today without a round does not break the streak, it only starts the walk at yesterday. With
// rounds on 3, 4 and 5 March, the answer is 3 on 6 March and 0 on 7 March when neither day has a
// round.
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
        // A gap starts a new run at 1: the days 1, 2, 4, 5, 6 give 1, 2, 1, 2, 3, so the longest
        // is 3.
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

// Each addition saturates, so after hitting a limit the result depends on the order of the days.
// That is why the block summaries carry limits and not a bare sum.
std::int64_t totaal_focus_minuten(const Stats& stats) {
    std::int64_t som = 0;
    for (const auto& [sleutel, d] : stats) som = kern::plus_sat(som, d.focusMinutes);
    return som;
}

}  // namespace zindra::app::toestand

namespace zindra::app::toestand {

namespace {

using Optelling = DagenCijfers::Optelling;
using Reeksen = DagenCijfers::Reeksen;

constexpr __int128 klem(__int128 x, __int128 laag, __int128 hoog) { return x < laag ? laag : x > hoog ? hoog : x; }

// First `f`, then `g`.
Optelling daarna(const Optelling& f, const Optelling& g) {
    // An `Optelling` stands for "add `a`, then clamp to `laag`..`hoog`", and two in a row are
    // again one such step. With limits -10 and 10, adding 8, 5 and -3 joins to `a` 10, `laag` -8,
    // `hoog` 7; from 0 that gives 7, just as step by step: 8, 10, 7.
    return Optelling{f.a + g.a, klem(f.laag + g.a, g.laag, g.hoog), klem(f.hoog + g.a, g.laag, g.hoog)};
}

// What plus_sat does with one day's minutes.
Optelling tel_op(std::int64_t x) { return Optelling{x, kern::i64_min, kern::i64_max}; }

// The runs of `l` followed by those of `r`, whose days all come later.
Reeksen daarna(const Reeksen& l, const Reeksen& r) {
    if (!l.eerste) return r;
    if (!r.eerste) return l;
    bool sluit_aan = *r.eerste - *l.laatste == days{1};
    Reeksen u;
    u.eerste = l.eerste;
    u.laatste = r.laatste;
    // The opening run reaches into `r` only if `l` has no gap, and the closing run likewise the
    // other way. Days 1, 2 joined with 3, 4, 6 give `begin` 4, `eind` 1 and `langste` 4, the last
    // from the run across the seam.
    u.begin = l.aaneen && sluit_aan ? l.begin + r.begin : l.begin;
    u.eind = r.aaneen && sluit_aan ? l.eind + r.eind : r.eind;
    u.langste = std::max({l.langste, r.langste, sluit_aan ? l.eind + r.begin : 0});
    u.aaneen = l.aaneen && r.aaneen && sluit_aan;
    return u;
}

Reeksen een_dag(sys_days dag) { return Reeksen{dag, dag, 1, 1, 1, true}; }

// The later of equal days wins, as in beste_dag.
void beter(std::optional<BesteDag>& beste, const std::optional<BesteDag>& kandidaat) {
    if (kandidaat && (!beste || kandidaat->rondes >= beste->rondes)) beste = kandidaat;
}

}  // namespace

// Summarises the block afresh rather than adjusting it, since a removed or lowered day cannot be
// taken out of a run or a best day. A block without days loses its entry.
void DagenCijfers::vat_samen(const kern::Dagen& dagen, const std::string& blok) {
    Blok b;
    bool iets = false;
    voor_dagen_van_blok(dagen, blok, [&](const std::string& sleutel, const kern::DagStats& d) {
        iets = true;
        // Before the test on rounds, because the total includes the minutes of days without a
        // finished round.
        b.focus = daarna(b.focus, tel_op(d.focusMinutes));
        if (d.rounds <= 0) return;
        if (auto dag = lees_dag_sleutel(sleutel)) b.reeksen = daarna(b.reeksen, een_dag(sys_days{*dag}));
        beter(b.beste, BesteDag{sleutel, d.rounds, d.focusMinutes});
    });
    if (iets) blokken_.insert_or_assign(blok, std::move(b));
    else blokken_.erase(blok);
}

void DagenCijfers::voeg_samen() {
    Optelling focus;
    Reeksen reeksen;
    std::optional<BesteDag> beste;
    // The blocks must come in day order: `daarna` expects the later days on its right, and `beter`
    // lets the later of equal days win.
    for (const auto& [naam, b] : blokken_) {
        focus = daarna(focus, b.focus);
        reeksen = daarna(reeksen, b.reeksen);
        beter(beste, b.beste);
    }
    totaal_ = static_cast<std::int64_t>(klem(0 + focus.a, focus.laag, focus.hoog));
    langste_ = reeksen.langste;
    beste_ = std::move(beste);
}

// False means that nothing changed and the figures stand; on true the caller counts the current
// streak again.
bool DagenCijfers::ververs(const kern::Dagen& dagen) {
    if (stempel_ == dagen.stempel()) return false;
    // On the first call, or when the days cannot tell what changed since the old stamp, there is
    // no list and all blocks are built anew.
    auto gewijzigd = stempel_ ? dagen.gewijzigd_sinds(*stempel_) : std::nullopt;
    if (!gewijzigd) {
        blokken_.clear();
        for (auto it = dagen.begin(); it != dagen.end();) {
            std::string blok(dag_blok(it->first));
            vat_samen(dagen, blok);
            // On to the first key of a later block.
            while (it != dagen.end() && dag_blok(it->first) <= blok) ++it;
        }
    } else {
        std::optional<std::string> vorig;  // a run of days of one block is summarised once
        for (const auto& dag : *gewijzigd) {
            std::string blok(dag_blok(dag));
            if (blok == vorig) continue;
            vat_samen(dagen, blok);
            vorig = std::move(blok);
        }
    }
    voeg_samen();
    stempel_ = dagen.stempel();
    return true;
}

}  // namespace zindra::app::toestand
