// Serving an embedded interface file: each request decompresses anew.
#include <benchmark/benchmark.h>

#include <string_view>

#include "app/config/context.hpp"

using namespace zindra::app::config;

namespace {

// Picks the largest embedded script; the strict comparison keeps the first of equal sizes, and the
// path stays empty when no script has any bytes.
std::string_view grootste_script() {
    std::string_view pad;
    std::size_t grootte = 0;
    for (const auto& b : ingebouwde_bestanden())
        if (b.pad.ends_with(".js") && b.grootte > grootte) pad = b.pad, grootte = b.grootte;
    return pad;
}

void BM_ZoekIndexScript(benchmark::State& state) {
    const auto pad = grootste_script();
    // SkipWithError only marks the run as failed, so the return has to end the function.
    if (pad.empty()) {
        state.SkipWithError("build without the interface");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto b = zoek_bestand(pad);
        // Adds up the content of every lookup, because the throughput reported below covers all
        // iterations together.
        bytes += b->inhoud.size();
        benchmark::DoNotOptimize(b);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ZoekIndexScript);

// Reports time per lookup only, without a byte rate.
void BM_ZoekIndexHtml(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(zoek_bestand("/index.html"));
}
BENCHMARK(BM_ZoekIndexHtml);

void BM_BouwContext(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(bouw_context());
}
BENCHMARK(BM_BouwContext);

}  // namespace
