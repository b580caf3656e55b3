// What the guard and the view model pay for asking the lock's state: schema
// mode with a week of opening windows in a real local time zone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>

#include "kern/kalender.hpp"
#include "kern/slottekst.hpp"
#include "kern/week.hpp"

using namespace zindra::kern;

namespace {

constexpr Moment maandag_ochtend = 1'797'238'800'000;  // Monday 14 December 2026, 06:00 UTC

Staat schema_staat(int vensters) {
    Staat s;
    s.config.slotModus = SlotModus::Schema;
    for (int i = 0; i < vensters; ++i)
        s.config.tijdvakken.push_back({std::to_string(i), {static_cast<std::uint8_t>(1 + i % 7)}, 1200, 1260});
    return s;
}

void zet_zone() {
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
}

void SlotStand(benchmark::State& st) {
    zet_zone();
    Staat s = schema_staat(static_cast<int>(st.range(0)));
    for (auto _ : st) benchmark::DoNotOptimize(slot_stand_hier(s, Bereik::Altijd, maandag_ochtend, Tijdzone::lokaal()));
}
BENCHMARK(SlotStand)->Arg(1)->Arg(7)->Arg(28);

void SlotTekst(benchmark::State& st) {
    zet_zone();
    Staat s = schema_staat(7);
    for (auto _ : st)
        benchmark::DoNotOptimize(slot_tekst(s, "x.com", false, Bereik::Altijd, true, maandag_ochtend, Tijdzone::lokaal()));
}
BENCHMARK(SlotTekst);

void Week(benchmark::State& st) {
    zet_zone();
    Staat s;
    for (auto _ : st) benchmark::DoNotOptimize(maak_week(s, maandag_ochtend, Tijdzone::lokaal()));
}
BENCHMARK(Week);

}  // namespace
