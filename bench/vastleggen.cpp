// What a commit costs beside its floor, at 0 to 10,000 days of history and
// locked sites:
//   - a commit after a change (the view model built, the data file and its
//     backup written) against two bare writes of the same bytes (open, write,
//     fsync, close, rename) on the same file system, one folder each like the
//     program's, both sides' bytes out of the processor's caches at the start
//     as after any pause between two changes; timed pair by pair, the order alternating so neither pays for
//     the other's journal flush. Counters "commit_us" and "vloer_us" (medians),
//     "verhouding" and "extra_us" (the median of the pairs' differences: what
//     the program adds). The change is the credit moving on, or (soort 1) a
//     round counted today, which also changes today's figures. Beside them
//     the processor time of both ("commit_cpu_us", "vloer_cpu_us"), which a
//     busy disk does not swing;
//   - the same commit with the disk taken away: the program's own work alone,
//     steady on a busy machine where the pairs' difference is not;
//   - the clock's tick when nothing is due, which has no floor: it should stay
//     flat whatever is stored.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <time.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/basis/afgifte.hpp"
#include "app/basis/context.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/toestand/toestand.hpp"
#include "app/toestand/vastleggen.hpp"
#include "kern/kalender.hpp"
#include "kern/secties.hpp"
#include "vloer.hpp"

using namespace zindra::app;
using namespace zindra::app::basis;
using namespace zindra::app::opslag;
using namespace zindra::app::toestand;
using zindra::kern::Moment;
using namespace zindra::bench;

namespace {

namespace fs = std::filesystem;

struct Map {
    fs::path pad;
    Map() {
        // $TMPDIR chooses the file system (its device is what the floor measures).
        std::string sjabloon = (fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / "zindra-bench-XXXXXX").string();
        pad = ::mkdtemp(sjabloon.data());
    }
    ~Map() { fs::remove_all(pad); }
};

Toestand met_geschiedenis(const fs::path& map, int dagen, int sites, Moment nu) {
    Toestand t;
    t.paden.hoofdpad = map / "zindra.json";
    t.paden.reservepad = map / "reserve" / "zindra.reserve.json";
    t.werkstaat.tijdzone = zindra::kern::Tijdzone::vast(3600);
    t.voorkeuren.slotToken = "0123456789abcdef0123456789abcdef";
    for (int d = 1; d <= dagen; ++d)
        t.werkstaat.staat.stats[zindra::kern::dag_sleutel(nu - Moment{d} * 86'400'000, t.werkstaat.tijdzone)] = {
            d % 9, d % 2, 25 * (d % 9), 10 * (d % 9), d % 30, d % 3};
    for (int s = 0; s < sites; ++s) t.bureaublad.sites.push_back("site" + std::to_string(s) + ".example");
    return t;
}

struct Opstelling {
    Map map;
    AppContext ctx;
    Weggooien afgifte;
    StilleVensters vensters;
    StilleMenubalk menubalk;
    AppVastlegger vastlegger;
    Gedeeld gedeeld;
    Opstelling(int dagen, int sites, Bestandsdiensten& diensten = echte_bestandsdiensten())
        : vastlegger(ctx, Buitenwereld{&vensters, nullptr, &menubalk, nullptr, nullptr, &afgifte, &afgifte}, {},
                     diensten),
          gedeeld(met_geschiedenis(map.pad, dagen, sites, klok_nu(ctx)), ctx, vastlegger) {
        gedeeld.tik();  // the first commit writes everything
    }
};

// File operations that reach no disk: the bytes go to /dev/null, nothing is
// flushed or renamed. What is left of a commit is the program's own work,
// which a busy disk does not swing.
class GeenSchijf final : public Bestandsdiensten {
public:
    int maak_map(const char*, mode_t) override { return 0; }
    int open_schrijven(const char*) override { return ::open("/dev/null", O_WRONLY | O_CLOEXEC); }
    int synchroniseer(int) override { return 0; }
    int hernoem(const char*, const char*) override { return 0; }
};

void Vastleggen(benchmark::State& state) {
    Opstelling o(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    bool ronde = state.range(2) == 1;
    auto kaal = o.map.pad / "kaal" / "zindra.json";
    auto kaal_reserve = o.map.pad / "kaal-reserve" / "zindra.reserve.json";
    fs::create_directories(kaal.parent_path());
    fs::create_directories(kaal_reserve.parent_path());
    // Medians of both: a flush to the device now and then takes many times its usual time.
    // The processor time of both too: on a busy disk the wall-clock figures
    // swing by milliseconds, the work the program adds does not.
    std::vector<double> commit_cpu, vloer_cpu;
    auto cpu_us = [] {
        timespec ts{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
    };
    std::int64_t tegoed = 0;
    auto sinds = [](auto begin) {
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
    };
    Paren paren;
    VloerTekst vloer;
    vloer.neem(o.vastlegger.opslag_delen());
    for (auto _ : state) {
        auto de_commit = [&] {
            vloer.koel(o.vastlegger.opslag_delen());
            double c0 = cpu_us();
            auto t0 = std::chrono::steady_clock::now();
            o.gedeeld.verander([&](Toestand& t, Moment nu) {
                if (ronde) t.werkstaat.staat.stats[zindra::kern::dag_sleutel(nu, t.werkstaat.tijdzone)].rounds += 1;
                t.werkstaat.staat.tegoedSeconds = ++tegoed;
            });
            double us = sinds(t0);
            commit_cpu.push_back(cpu_us() - c0);
            // The bytes the program wrote, copied outside the time.
            vloer.neem(o.vastlegger.opslag_delen());
            return us;
        };
        auto de_vloer = [&] {
            vloer.koel(o.vastlegger.opslag_delen());
            double c0 = cpu_us();
            auto t0 = std::chrono::steady_clock::now();
            kaal_schrijven(kaal, vloer.tekst());
            kaal_schrijven(kaal_reserve, vloer.tekst());
            double us = sinds(t0);
            vloer_cpu.push_back(cpu_us() - c0);
            return us;
        };
        // When the floor runs first it writes the text of the previous change: the same size.
        auto [c, v] = paren.meet(de_commit, de_vloer);
        (void)v;
        state.SetIterationTime(c / 1e6);
    }
    state.counters["bytes"] = static_cast<double>(o.vastlegger.opslag_tekst().size());
    paren.meld(state, "commit");
    state.counters["commit_cpu_us"] = mediaan(commit_cpu);
    state.counters["vloer_cpu_us"] = mediaan(vloer_cpu);
}
BENCHMARK(Vastleggen)
    ->ArgNames({"dagen", "sites", "soort"})
    ->Args({0, 0, 0})
    ->Args({100, 0, 0})
    ->Args({1000, 0, 0})
    ->Args({10000, 0, 0})
    ->Args({0, 1000, 0})
    ->Args({0, 10000, 0})
    ->Args({10000, 0, 1})
    ->MinTime(2)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The program's own part of a commit after a change: everything above with
// the disk taken away (the syscalls stay, against /dev/null).
void VastleggenZonderSchijf(benchmark::State& state) {
    GeenSchijf geen;
    Opstelling o(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), geen);
    bool ronde = state.range(2) == 1;
    std::int64_t tegoed = 0;
    for (auto _ : state)
        o.gedeeld.verander([&](Toestand& t, Moment nu) {
            if (ronde) t.werkstaat.staat.stats[zindra::kern::dag_sleutel(nu, t.werkstaat.tijdzone)].rounds += 1;
            t.werkstaat.staat.tegoedSeconds = ++tegoed;
        });
}
BENCHMARK(VastleggenZonderSchijf)
    ->ArgNames({"dagen", "sites", "soort"})
    ->Args({0, 0, 0})
    ->Args({100, 0, 0})
    ->Args({1000, 0, 0})
    ->Args({10000, 0, 0})
    ->Args({0, 1000, 0})
    ->Args({0, 10000, 0})
    ->Args({10000, 0, 1})
    ->Unit(benchmark::kMicrosecond);

void TikZonderWijziging(benchmark::State& state) {
    Opstelling o(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (state.range(2)) {
        // Linked, with every section agreed: the tick asks whether one of them changed.
        o.gedeeld.verander([](Toestand& t, Moment nu) {
            t.boek.koppeling = zindra::kern::Koppeling{"vuur", "apparaat", "geheim"};
            for (const char* s : {"sessie", "scroll", "config", "sleutel", "vangnet", "bureaublad"})
                if (auto w = zindra::kern::sectie_json(s, t.werkstaat.staat, t.bureaublad, nu))
                    t.boek.basis[s] = zindra::kern::Basis{1, *w};
        });
        o.gedeeld.tik();
    }
    for (auto _ : state) o.gedeeld.tik();
}
BENCHMARK(TikZonderWijziging)
    ->ArgNames({"dagen", "sites", "gekoppeld"})
    ->Args({0, 0, 0})
    ->Args({100, 0, 0})
    ->Args({1000, 0, 0})
    ->Args({10000, 0, 0})
    ->Args({0, 1000, 0})
    ->Args({0, 10000, 0})
    ->Args({1000, 1000, 1})
    ->Args({10000, 10000, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
