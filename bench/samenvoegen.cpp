// What a sync round costs under the state lock (a heavy reply: a year of day
// sums, a long queue, every section and long lock lists), and what the guard
// pays to test one browser address against a full list of site rules.
#include <benchmark/benchmark.h>

#include "kern/adres.hpp"
#include "kern/catalogus.hpp"
#include "kern/kalender.hpp"
#include "kern/samenvoegen.hpp"
#include "kern/secties.hpp"
#include "kern/sync_lezen.hpp"
#include "kern/sync_vraag.hpp"

using namespace zindra::kern;

namespace {

// Builds one local state with a matching server reply, then times merging the two and, separately,
// parsing such a reply from text. The address test stands apart and makes its own rule list.
// Everything is dated from this fixed moment instead of the real clock, so runs on different days
// work on the same input.
constexpr Moment nu = 1'797'242'400'000;  // 14 December 2026, 10:00 UTC
constexpr Moment dag_ms = 86'400'000;

struct Opzet {
    Werkstaat ws;
    Bureaublad lijsten;
    Boek boek;
    SyncAntwoord antwoord;
    Verzonden verzonden;
};

Opzet zwaar(std::size_t sites, std::size_t feiten) {
    Opzet o;
    o.ws.tijdzone = Tijdzone::vast(3600);
    o.boek.koppeling = Koppeling{"vuur", "a", "token"};
    o.boek.laatsteSync = nu - 60'000;
    for (std::size_t i = 0; i < sites; ++i) o.lijsten.sites.push_back("site" + std::to_string(i) + ".nl");
    for (std::size_t i = 0; i < 40; ++i) o.lijsten.macos.push_back({"com.app" + std::to_string(i), "App"});
    // The base of each section is its present local content under number 1; the reply below brings
    // number 2.
    for (auto naam : sectie_namen) o.boek.basis[std::string(naam)] = {1, *sectie_json(naam, o.ws.staat, o.lijsten, nu)};
    for (std::size_t i = 0; i < feiten; ++i) {
        Moment m = nu - static_cast<Moment>(i) * 60'000;
        // Queued facts lie a minute apart, which makes their ids unique: i = 2 gives
        // r:1797242280000.
        o.boek.wachtrij.push_back({"r:" + std::to_string(m), dag_sleutel(m, o.ws.tijdzone), {1, 0, 25, 10, 0, 0}, 600, 1});
    }
    // Taken once the base, queue and lists are filled, since it is built from them, and before the
    // reply's changes, which go into copies.
    o.verzonden = maak_verzonden(o.boek, o.ws.staat, o.lijsten, nu);

    Staat ander = o.ws.staat;
    Bureaublad andere_lijsten = o.lijsten;
    andere_lijsten.sites.push_back("nieuw.nl");
    ander.config.focusMinutes = 30;
    ander.volgendeSleutelVanaf = nu;
    o.antwoord.versie = 9;
    o.antwoord.nu = nu;
    o.antwoord.volledig = true;
    o.antwoord.totalen = {36'000, 900};
    for (auto naam : sectie_namen)
        o.antwoord.registers[std::string(naam)] = {*sectie_json(naam, ander, andere_lijsten, nu), 2, "b"};
    // The product is computed as a Moment: in a 32-bit int it would overflow from d = 25. With a
    // fixed zone offset, steps of 24 hours give 365 different day keys.
    for (int d = 0; d < 365; ++d) o.antwoord.dagen[dag_sleutel(nu - d * dag_ms, o.ws.tijdzone)] = {3, 0, 75, 30, 10, 1};
    for (int i = 0; i < 5; ++i) o.antwoord.apparaten.push_back({"id" + std::to_string(i), "Laptop", "macos", nu, true, i == 0});
    return o;
}

void BM_VoegSamen(benchmark::State& state) {
    const Opzet basis = zwaar(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy, made with the timer paused, lets each round merge the same starting state
        // whatever the previous round did to its own.
        Opzet o = basis;
        state.ResumeTiming();
        auto uit = voeg_samen(o.boek, o.verzonden, o.antwoord, o.ws, o.lijsten, nu);
        benchmark::DoNotOptimize(uit);
    }
}
// The arguments are locked sites and queued facts; the last two cases differ only in the number of
// sites.
BENCHMARK(BM_VoegSamen)->Args({10, 0})->Args({200, 500})->Args({1000, 500})->Unit(benchmark::kMicrosecond);

void BM_LeesAntwoord(benchmark::State& state) {
    Opzet o = zwaar(200, 0);
    auto j = Json::object();
    auto dagen = Json::object();
    // The six sums go in as a bare list, so position alone tells them apart; keep this order.
    for (const auto& [d, som] : o.antwoord.dagen) dagen.voeg_toe(d, Json(JsonLijst{som.rounds, som.aborted, som.focusMinutes, som.earnedMinutes, som.spentMinutes, som.sleutels}));
    auto registers = Json::object();
    for (const auto& [naam, stand] : o.antwoord.registers) {
        auto r = Json::object();
        r.voeg_toe("w", stand.w);
        r.voeg_toe("v", stand.v);
        r.voeg_toe("door", stand.door);
        registers.voeg_toe(naam, std::move(r));
    }
    j.voeg_toe("versie", 9);
    j.voeg_toe("tijdperk", 0);
    j.voeg_toe("registers", std::move(registers));
    j.voeg_toe("dagen", std::move(dagen));
    j.voeg_toe("totalen", Json::object());
    j.voeg_toe("nu", nu);
    std::string tekst = json_schrijf(j);
    for (auto _ : state) {
        auto w = json_lees(tekst);
        // Dereferenced unchecked: the text was written by json_schrijf just above, so it has to
        // parse.
        auto a = lees_sync_antwoord(*w);
        benchmark::DoNotOptimize(a);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * tekst.size()));
}
BENCHMARK(BM_LeesAntwoord)->Unit(benchmark::kMicrosecond);

void BM_AdresTegenRegels(benchmark::State& state) {
    std::vector<std::string> regels;
    for (const auto& site : site_catalogus())
        for (auto d : site.domeinen) regels.emplace_back(d);
    for (int i = 0; i < 200; ++i) regels.push_back("eigen" + std::to_string(i) + ".nl/pad");
    for (auto _ : state) {
        auto a = normaliseer_adres("https://www.Example.org:443/some//long/path/%7Euser?q=1#x");
        bool op_slot = false;
        // After a match the short circuit skips the remaining rules. The 200 rules added above are
        // all under .nl, so this example.org address runs past them without stopping early.
        for (const auto& r : regels) op_slot = op_slot || regel_past(r, *a);
        benchmark::DoNotOptimize(op_slot);
    }
}
BENCHMARK(BM_AdresTegenRegels);

}  // namespace
