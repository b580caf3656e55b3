// The figures the view model derives from the day statistics and the phase:
// status line, flame size, day streaks, best day and total focus.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "kern/dagen.hpp"
#include "kern/staat.hpp"

namespace zindra::app::toestand {

using Stats = std::map<std::string, kern::DagStats>;

// A day key "%Y-%m-%d" read back as a date; none for anything else.
std::optional<std::chrono::year_month_day> lees_dag_sleutel(std::string_view sleutel);
std::string schrijf_dag_sleutel(std::chrono::year_month_day dag);

std::string_view status_regel(const kern::Staat& s, kern::Moment nu);

// 0.7 for no streak up to 1.33 for seven rounds or more.
double vlam_schaal(std::int64_t streak);

// Days in a row with a counted round, ending today, or yesterday when today
// has none yet.
std::int64_t dag_reeks(const Stats& stats, std::chrono::year_month_day vandaag);
std::int64_t langste_dag_reeks(const Stats& stats);

struct BesteDag {
    std::string dag;
    std::int64_t rondes = 0;
    std::int64_t focusMinuten = 0;
    bool operator==(const BesteDag&) const = default;
};
// The day with the most rounds; the latest of equal days.
std::optional<BesteDag> beste_dag(const Stats& stats);

std::int64_t totaal_focus_minuten(const Stats& stats);

// The figures over all days (longest streak, best day, total focus) kept
// between commits in blocks of one month, as the days' text is: a change of a
// few days summarises their blocks again and joins the summaries, so a long
// history is not walked on every change. The figures are exactly those of the
// functions above.
class DagenCijfers {
public:
    // Brings the figures up to `dagen`; true when the days changed since the
    // last call (the first call always counts).
    bool ververs(const kern::Dagen& dagen);

    std::int64_t langste_dag_reeks() const { return langste_; }
    const std::optional<BesteDag>& beste_dag() const { return beste_; }
    std::int64_t totaal_focus_minuten() const { return totaal_; }

    // A saturating sum as a function of what came before it: s -> clamp(s + a,
    // laag, hoog). Summed one day after the other with saturation, a history
    // with negative days gives another total than its exact sum; these
    // functions join and still give the day-by-day total.
    struct Optelling {
        __int128 a = 0;
        __int128 laag = -(__int128{1} << 100);
        __int128 hoog = __int128{1} << 100;
    };
    // The counted days of a block that are dates, as runs of days in a row.
    struct Reeksen {
        std::optional<std::chrono::sys_days> eerste, laatste;
        std::int64_t begin = 0;  // the run that starts at the first day
        std::int64_t eind = 0;   // the run that ends at the last day
        std::int64_t langste = 0;
        bool aaneen = false;  // one run from the first to the last day
    };
    struct Blok {
        Optelling focus;
        Reeksen reeksen;
        std::optional<BesteDag> beste;
    };

private:
    void vat_samen(const kern::Dagen& dagen, const std::string& blok);
    void voeg_samen();

    std::optional<std::uint64_t> stempel_;
    std::map<std::string, Blok> blokken_;
    std::int64_t langste_ = 0;
    std::optional<BesteDag> beste_;
    std::int64_t totaal_ = 0;
};

}  // namespace zindra::app::toestand
