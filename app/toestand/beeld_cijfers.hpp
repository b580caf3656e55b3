// The figures the view model derives from the day statistics and the phase:
// status line, flame size, day streaks, best day and total focus.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "kern/staat.hpp"

namespace zindra::app {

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

}  // namespace zindra::app
