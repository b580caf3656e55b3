// What a commit costs beside its floor, at 0 to 10,000 days of history and
// locked sites:
//   - a commit after a change (the view model built, the data file and its
//     backup written) against two bare writes of the same bytes (open, write,
//     fsync, close, rename), timed in the same iterations; counters "vloer_us"
//     and "verhouding";
//   - the clock's tick when nothing is due, which has no floor: it should stay
//     flat whatever is stored.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/basis/context.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/toestand/toestand.hpp"
#include "app/toestand/vastleggen.hpp"
#include "kern/kalender.hpp"
#include "kern/secties.hpp"

using namespace zindra::app;
using zindra::kern::Moment;

namespace {

namespace fs = std::filesystem;

struct Map {
    fs::path pad;
    Map() {
        char sjabloon[] = "/tmp/zindra-bench-XXXXXX";
        pad = ::mkdtemp(sjabloon);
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

// The floor: the bytes written twice as plainly as the system allows.
void kaal_schrijven(const fs::path& pad, const std::string& tekst) {
    auto tmp = fs::path(pad).replace_extension("tmp");
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, tekst.data(), tekst.size()) != static_cast<ssize_t>(tekst.size()) || ::fsync(fd) != 0)
        std::abort();
    ::close(fd);
    if (::rename(tmp.c_str(), pad.c_str()) != 0) std::abort();
}

struct Opstelling {
    Map map;
    AppContext ctx;
    AppVastlegger vastlegger{ctx, Buitenwereld{}};
    Gedeeld gedeeld;
    Opstelling(int dagen, int sites)
        : gedeeld(met_geschiedenis(map.pad, dagen, sites, klok_nu(ctx)), ctx, vastlegger) {
        gedeeld.tik();  // the first commit writes everything
    }
};

void Vastleggen(benchmark::State& state) {
    Opstelling o(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    fs::create_directories(o.map.pad / "kaal");
    auto kaal = o.map.pad / "kaal" / "zindra.json";
    auto kaal_reserve = o.map.pad / "kaal" / "zindra.reserve.json";
    // Medians of both: a flush to the device now and then takes many times its usual time.
    std::vector<double> vloer, commit;
    std::int64_t tegoed = 0;
    auto sinds = [](auto begin) {
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
    };
    for (auto _ : state) {
        // A change that the user makes: the credit moves on.
        auto t0 = std::chrono::steady_clock::now();
        o.gedeeld.verander([&](Toestand& t, Moment) { t.werkstaat.staat.tegoedSeconds = ++tegoed; });
        commit.push_back(sinds(t0));
        state.PauseTiming();
        auto tekst = o.gedeeld.lees([](const Toestand& t) { return t.laatsteOpslag; });
        auto t1 = std::chrono::steady_clock::now();
        kaal_schrijven(kaal, tekst);
        kaal_schrijven(kaal_reserve, tekst);
        vloer.push_back(sinds(t1));
        state.ResumeTiming();
    }
    auto mediaan = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    auto bytes = o.gedeeld.lees([](const Toestand& t) { return t.laatsteOpslag.size(); });
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["commit_us"] = mediaan(commit);
    state.counters["vloer_us"] = mediaan(vloer);
    state.counters["verhouding"] = mediaan(vloer) > 0 ? mediaan(commit) / mediaan(vloer) : 0;
}
BENCHMARK(Vastleggen)
    ->ArgNames({"dagen", "sites"})
    ->Args({0, 0})
    ->Args({100, 0})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({0, 100})
    ->Args({0, 1000})
    ->Args({0, 10000})
    ->MinTime(2)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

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
