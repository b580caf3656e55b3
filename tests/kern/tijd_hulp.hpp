// Helpers for tests that run against a chosen local time zone and moment.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>

#include "kern/bron.hpp"
#include "kern/kalender.hpp"

namespace zindra::kern::test {

// Sets TZ for the life of the object and restores the old value after.
class MetTz {
public:
    explicit MetTz(const char* tz) {
        if (const char* oud = std::getenv("TZ")) oud_ = oud;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~MetTz() {
        if (oud_) setenv("TZ", oud_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    MetTz(const MetTz&) = delete;
    MetTz& operator=(const MetTz&) = delete;

private:
    std::optional<std::string> oud_;
};

inline constexpr const char* tz_amsterdam = "CET-1CEST,M3.5.0,M10.5.0/3";

// A UTC moment from its calendar parts.
inline Moment utc(std::int64_t j, int m, int d, int uur = 0, int min = 0, int sec = 0) {
    return (dagen_sinds_epoch({j, m, d}) * 86'400 + uur * 3600 + min * 60 + sec) * 1000;
}

class VasteBron : public Bron {
public:
    Moment tijd = 0;
    std::uint64_t getal = 0xabc;
    Moment utc_nu_ms() override { return tijd; }
    std::uint64_t toeval() override { return getal++; }
};

}  // namespace zindra::kern::test

namespace zindra::kern {
// Readable failures for the effects the core queues.
inline void PrintTo(const Bericht& b, std::ostream* os) { *os << "Bericht{\"" << b.tekst << "\", " << stijl_woord(b.stijl) << "}"; }
inline void PrintTo(const Melding& m, std::ostream* os) {
    constexpr const char* soorten[] = {"ronde", "scroll", "pauze"};
    *os << "Melding{\"" << m.titel << "\", \"" << m.tekst << "\", " << soorten[static_cast<int>(m.soort)] << "}";
}
inline void PrintTo(const Feest& f, std::ostream* os) {
    *os << "Feest{" << f.rondesVandaag << ", " << f.doel << ", " << f.verdiendeMinuten << ", " << f.doelGehaald << ", "
        << f.langePauze << "}";
}
inline void PrintTo(const Feit& f, std::ostream* os) {
    *os << "Feit{" << f.id << ", " << f.dag.value_or("-") << ", r" << f.som.rounds << " a" << f.som.aborted << " f" << f.som.focusMinutes
        << " e" << f.som.earnedMinutes << " s" << f.som.spentMinutes << " sl" << f.som.sleutels << ", tg" << f.tg << ", tt" << f.tt << "}";
}
}  // namespace zindra::kern
