// The data file's cost per change: building its text from a year of daily
// statistics, reading it back, and the safe write with its flush.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "app/opslag/bestand.hpp"
#include "app/basis/context.hpp"
#include "app/toestand/klok.hpp"
#include "app/opslag/opslag.hpp"

using namespace zindra::app;
using namespace zindra::app::basis;
using namespace zindra::app::opslag;
using namespace zindra::app::toestand;

namespace {

// Times four costs apart: turning a document into text, parsing that text, writing it to disk and
// reading the clock. The first three start from the year-long document built here. Preparation and
// clean-up stay outside the timed loops, so a round pays for one operation only.
Bestand jaar_bestand() {
    Bestand b = standaard_bestand();
    b.voorkeuren.slotToken = "00112233445566778899aabbccddeeff";
    for (int d = 0; d < 365; ++d) {
        char dag[16];
        std::snprintf(dag, sizeof dag, "2025-%02d-%02d", d / 28 % 12 + 1, d % 28 + 1);
        // Months have 28 days here, so day 336 falls on 2025-01-01 again. The appended d / 336
        // keeps the keys apart (2025-01-010 and 2025-01-011); without it the last 29 days would
        // overwrite earlier ones.
        b.staat.stats[dag + std::to_string(d / 336)] = {d % 9, d % 2, 25 * (d % 9), 10 * (d % 9), d % 30, d % 3};
    }
    b.boek.server.dagen = b.staat.stats;
    return b;
}

void TekstSchrijven(benchmark::State& state) {
    Bestand b = jaar_bestand();
    for (auto _ : state) benchmark::DoNotOptimize(bestand_naar_tekst(b));
    state.counters["bytes"] = static_cast<double>(bestand_naar_tekst(b).size());
}
BENCHMARK(TekstSchrijven);

void TekstLezen(benchmark::State& state) {
    std::string tekst = bestand_naar_tekst(jaar_bestand());
    for (auto _ : state) benchmark::DoNotOptimize(bestand_uit_tekst(tekst));
}
BENCHMARK(TekstLezen);

void VeiligSchrijven(benchmark::State& state) {
    char sjabloon[] = "/tmp/zindra-bench-XXXXXX";
    std::filesystem::path map = ::mkdtemp(sjabloon);
    std::string tekst = bestand_naar_tekst(jaar_bestand());
    // The name stays the same, so from the second round on the target already exists.
    for (auto _ : state)
        if (!schrijf_veilig(map / "zindra.json", tekst)) state.SkipWithError("schrijven mislukt");
    std::filesystem::remove_all(map);
}
BENCHMARK(VeiligSchrijven)->Unit(benchmark::kMicrosecond);

void KlokNu(benchmark::State& state) {
    AppContext ctx;
    for (auto _ : state) benchmark::DoNotOptimize(klok_nu(ctx));
}
BENCHMARK(KlokNu);

}  // namespace
