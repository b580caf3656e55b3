// One change on the road, as the clock thread and every command take it: the
// operation, the tick, and the commit with the view model and the fsync'd
// writes of the data file and its backup, on a state that holds a year of
// daily statistics. The share of the time spent in fsync itself is reported
// as the counter "fsync_aandeel".
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "app/basis/afgifte.hpp"
#include "app/toestand/buitenwereld.hpp"
#include "app/basis/context.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/toestand/toestand.hpp"
#include "app/toestand/vastleggen.hpp"
#include "kern/kalender.hpp"
#include "vloer.hpp"

using namespace zindra;
using namespace zindra::app;
using namespace zindra::app::basis;
using namespace zindra::app::opslag;
using namespace zindra::app::toestand;
using namespace zindra::bench;

namespace {

using Klok = std::chrono::steady_clock;

class VasteTijd final : public Tijdbron {
public:
    std::int64_t ms = 1'797'246'000'000;
    std::int64_t systeem_ms() override { return ms; }
    std::int64_t monotoon_ms() override { return ms; }
};

// Real file operations, with the time spent in fsync counted.
class GemetenDiensten final : public Bestandsdiensten {
public:
    Klok::duration fsync{};
    int synchroniseer(int fd) override {
        auto t0 = Klok::now();
        int r = Bestandsdiensten::synchroniseer(fd);
        fsync += Klok::now() - t0;
        return r;
    }
};

// Events and the menu bar are dropped: the road's own cost is measured.
struct Opstelling {
    std::filesystem::path map;
    VasteTijd tijd;
    AppContext ctx{tijd};
    GemetenDiensten diensten;
    Weggooien afgifte;
    StilleVensters vensters;
    AppVastlegger vastlegger{ctx, Buitenwereld{&vensters, nullptr, nullptr, nullptr, nullptr, &afgifte, &afgifte}, {},
                             diensten};
    std::optional<Gedeeld> gedeeld;

    Opstelling() {
        char sjabloon[] = "/tmp/zindra-bench-XXXXXX";
        map = mkdtemp(sjabloon);
        Toestand t;
        t.paden.hoofdpad = map / "zindra.json";
        t.paden.reservepad = map / "reserve" / "zindra.reserve.json";
        t.werkstaat.tijdzone = kern::Tijdzone::vast(3600);
        t.voorkeuren.slotToken = "0123456789abcdef0123456789abcdef";
        // A year of daily statistics.
        kern::Datum dag = kern::lokale_datum(t.werkstaat.tijdzone, tijd.ms);
        for (int i = 0; i < 365; ++i) {
            kern::Datum d = kern::plus_dagen(dag, -i);
            t.werkstaat.staat.stats[kern::dag_sleutel(d)] = kern::DagStats{4 + i % 5, i % 2, 100, 40, 35, i % 3};
        }
        for (const char* s : {"youtube.com", "reddit.com", "x.com", "nu.nl", "bol.com"}) t.bureaublad.sites.push_back(s);
        gedeeld.emplace(std::move(t), ctx, vastlegger);
        gedeeld->verander([](Toestand&, kern::Moment) {});
    }
    ~Opstelling() { std::filesystem::remove_all(map); }
};

void meld_fsync(benchmark::State& state, Opstelling& o, Klok::duration totaal) {
    state.counters["fsync_aandeel"] = totaal.count() > 0 ? static_cast<double>(o.diensten.fsync.count()) /
                                                                static_cast<double>(totaal.count())
                                                          : 0.0;
}

// A change that alters the state: everything goes out and both files are written.
void BM_Verandering(benchmark::State& state) {
    Opstelling o;
    auto t0 = Klok::now();
    o.diensten.fsync = {};
    for (auto _ : state) {
        o.tijd.ms += 1000;
        o.gedeeld->verander([](Toestand& t, kern::Moment) { t.werkstaat.staat.streak += 1; });
    }
    meld_fsync(state, o, Klok::now() - t0);
}
BENCHMARK(BM_Verandering)->Unit(benchmark::kMillisecond);

// The clock thread's beat when nothing changes: built, compared, not sent or written.
void BM_TikZonderVerandering(benchmark::State& state) {
    Opstelling o;
    for (auto _ : state) o.gedeeld->verander([](Toestand&, kern::Moment) {});
}
BENCHMARK(BM_TikZonderVerandering)->Unit(benchmark::kMicrosecond);

}  // namespace
