// A change end to end, as the interface sees it, beside its floor: a command
// sent as a line to zindra-testhost (the real dispatcher, change road, commit
// and data file) until its answer is read back, by which time both files are
// on disk and the view model is out. The floor is two bare fsync'd writes of
// the same bytes on the same file system, timed pair by pair with the command
// (the order alternating, so neither pays the other's journal flush).
//   - "Verandering": a preference switched, at 10 and 3,000 days of history and
//     1,000 locked sites; counters "opdracht_us", "vloer_us", "verhouding" and
//     "extra_us" (the median of the pairs' differences). Where the windows'
//     script engine is built in (JavaScriptCore), the command's time includes
//     what the interface does with the view model it receives: the event's
//     text parsed and its members put over the view model held ("ui_us" alone).
//     The test host is $ZINDRA_TESTHOST when set (another build's, to compare);
//   - "TikZonderVerandering": the clock's pass with nothing due through the
//     same line protocol, answered by a line the host refuses; it has no floor
//     and should not grow with history;
//   - "EigenWeg": the same change on the program's own road, without the test
//     host's pipes and lines: the command handed to the real dispatcher in
//     this process until its answer is back, both files are on disk and the
//     view model's text is handed to the windows. Same counters as
//     "Verandering", and the processor time of the process's threads beside
//     the floor's ("opdracht_cpu_us", "vloer_cpu_us").
// Run with --benchmark_repetitions=3 for the medians of three runs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <future>

#if ZINDRA_BENCH_JSC
#include <jsc/jsc.h>
#endif

#include "app/basis/afgifte.hpp"
#include "app/basis/looptijd.hpp"
#include "app/opdrachten/opdrachten.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "app/opslag/bestand.hpp"
#include "app/opslag/opslag.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/toestand/vastleggen.hpp"
#include "kern/kalender.hpp"
#include "kern/json.hpp"
#include "tests/steun/hand_afgifte.hpp"
#include "vloer.hpp"

extern char** environ;

using namespace zindra;
using namespace zindra::app;
using namespace zindra::app::basis;
using namespace zindra::app::opslag;
using namespace zindra::app::toestand;
using opdrachten::Aanroep;
using opdrachten::Antwoordgreep;
using opdrachten::Opdrachtomgeving;
using opdrachten::roep_aan;
using opdrachten::Uitslag;
using zindra::bench::kaal_schrijven;
using zindra::bench::StilleMenubalk;
using zindra::bench::mediaan;
using zindra::bench::Paren;
using zindra::bench::VloerTekst;

namespace {

namespace fs = std::filesystem;
using Klok = std::chrono::steady_clock;

constexpr std::int64_t begin_ms = 1'797'231'600'000;  // a Monday morning

double us_sinds(Klok::time_point t0) { return std::chrono::duration<double, std::micro>(Klok::now() - t0).count(); }


// A data file with `dagen` days of history before today and `sites` locked sites.
std::string gegevens(int dagen, int sites) {
    Bestand b = standaard_bestand();
    b.voorkeuren.slotToken = "0123456789abcdef0123456789abcdef";
    b.voorkeuren.ingewerkt = true;
    auto tz = kern::Tijdzone::vast(3600);
    for (int d = 1; d <= dagen; ++d)
        b.staat.stats[kern::dag_sleutel(begin_ms - std::int64_t{d} * 86'400'000, tz)] = {
            d % 9, d % 2, 25 * (d % 9), 10 * (d % 9), d % 30, d % 3};
    for (int s = 0; s < sites; ++s) b.bureaublad.sites.push_back("site" + std::to_string(s) + ".example");
    return bestand_naar_tekst(b);
}

std::string lees_alles(const fs::path& pad) {
    std::ifstream f(pad, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// zindra-testhost in a fresh home, spoken to over two pipes.
class Host {
public:
    Host(int dagen, int sites) {
        // $TMPDIR chooses the file system (its device is what the floor measures).
        std::string sjabloon = (fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / "zindra-bench-XXXXXX").string();
        map_ = ::mkdtemp(sjabloon.data());
        data_ = map_ / ".local/share/nl.zindra.app";
        reserve_ = map_ / ".local/state/nl.zindra.app";
        fs::create_directories(data_);
        std::ofstream(data_ / "zindra.json") << gegevens(dagen, sites);
        // The floor's files lie beside the program's, one in each folder.
        fs::create_directories(data_ / "kaal");
        fs::create_directories(reserve_ / "kaal");

        int in[2], uit[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(uit, O_CLOEXEC) != 0) std::abort();
        posix_spawn_file_actions_t acties;
        posix_spawn_file_actions_init(&acties);
        posix_spawn_file_actions_adddup2(&acties, in[0], 0);
        posix_spawn_file_actions_adddup2(&acties, uit[1], 1);
        posix_spawn_file_actions_addopen(&acties, 2, "/dev/null", O_WRONLY, 0);
        const char* host = std::getenv("ZINDRA_TESTHOST") ? std::getenv("ZINDRA_TESTHOST") : ZINDRA_TESTHOST;
        std::vector<std::string> args{host, "--data", map_.string(), "--nu", std::to_string(begin_ms),
                                      "--tz", "CET-1CEST,M3.5.0,M10.5.0/3"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, host, &acties, nullptr, argv.data(), environ) != 0) std::abort();
        posix_spawn_file_actions_destroy(&acties);
        ::close(in[0]);
        ::close(uit[1]);
        schrijf_ = in[1];
        lees_ = uit[0];
        // Start-up's first commit is out once a line the host refuses comes back.
        vraag("{}\n", "{\"fout\"");
    }
    ~Host() {
        ::close(schrijf_);
        ::close(lees_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        fs::remove_all(map_);
    }

    // Sends the lines and reads until a line that starts with `einde`; of the
    // lines before it the start and the length are kept in `regels`. Read
    // without copying or scanning a long line twice: the reader is not what
    // is measured.
    struct Regel {
        std::string begin;
        std::size_t lengte = 0;
        std::string heel;  // the whole line, for lines that start with `bewaar`
    };
    std::string bewaar;
    void vraag(std::string_view tekst, std::string_view einde) {
        regels.clear();
        while (!tekst.empty()) {
            ssize_t n = ::write(schrijf_, tekst.data(), tekst.size());
            if (n <= 0) std::abort();
            tekst.remove_prefix(static_cast<std::size_t>(n));
        }
        for (;;) {
            std::size_t regel_begin = 0;
            for (auto nl = rest_.find('\n', gezocht_); nl != std::string::npos; nl = rest_.find('\n', gezocht_)) {
                std::string_view regel(rest_.data() + regel_begin, nl - regel_begin);
                gezocht_ = regel_begin = nl + 1;
                if (regel.starts_with(einde)) {
                    rest_.erase(0, regel_begin);
                    gezocht_ = 0;
                    return;
                }
                regels.push_back(Regel{std::string(regel.substr(0, 64)), regel.size(),
                                       !bewaar.empty() && regel.starts_with(bewaar) ? std::string(regel) : std::string()});
            }
            rest_.erase(0, regel_begin);
            gezocht_ = rest_.size();
            // Read into the string's own room, not zeroed first: a megabyte
            // cleared on every read would be the reader's cost, counted as the host's.
            ssize_t n = 0;
            rest_.resize_and_overwrite(rest_.size() + (1 << 20), [&](char* p, std::size_t lengte) {
                std::size_t oud = lengte - (1 << 20);
                n = ::read(lees_, p + oud, 1 << 20);
                return oud + static_cast<std::size_t>(std::max<ssize_t>(n, 0));
            });
            if (n <= 0) std::abort();
        }
    }

    fs::path data_;
    fs::path reserve_;
    std::vector<Regel> regels;

private:
    fs::path map_;
    pid_t pid_ = -1;
    int schrijf_ = -1;
    int lees_ = -1;
    std::string rest_;
    std::size_t gezocht_ = 0;  // rest_ holds no line end before this
};

// What a window's page does with an event "beeld": the payload's text parsed
// and its members put over the view model held (ui/src/brug), in the windows'
// own script engine. Without it the interface's share is not counted.
class Interface {
public:
#if ZINDRA_BENCH_JSC
    Interface() : ctx_(jsc_context_new()) {
        JSCValue* f = jsc_context_evaluate(ctx_, R"(
            (() => {
              let gehouden = null;
              return (regel) => {
                const deel = JSON.parse(regel).payload;
                gehouden = gehouden ? { ...gehouden, ...deel } : deel;
                return Object.keys(deel).length;
              };
            })())", -1);
        ontvang_ = f;
    }
    ~Interface() {
        g_object_unref(ontvang_);
        g_object_unref(ctx_);
    }
    // The time it took, in µs.
    double ontvang(const std::string& regel) {
        auto t0 = Klok::now();
        JSCValue* r = jsc_value_function_call(ontvang_, G_TYPE_STRING, regel.c_str(), G_TYPE_NONE);
        double us = us_sinds(t0);
        if (!r || !jsc_value_is_number(r)) std::abort();
        g_object_unref(r);
        return us;
    }
    static constexpr bool telt = true;

private:
    JSCContext* ctx_;
    JSCValue* ontvang_;
#else
    double ontvang(const std::string&) { return 0; }
    static constexpr bool telt = false;
#endif
};

void Verandering(benchmark::State& state) {
    Host host(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Interface ui;
    std::vector<double> ui_tijden;
    host.bewaar = R"({"event":"beeld")";
    Paren paren;
    bool aan = true;  // as in a fresh document: the first command switches it off
    std::size_t beeld_bytes = 0;
    for (auto _ : state) {
        aan = !aan;
        std::string regel = std::string(R"({"opdracht":"zet_voorkeur","args":{"naam":"meldingen","waarde":)") +
                            (aan ? "true" : "false") + "}}\n";
        auto de_opdracht = [&] {
            auto t0 = Klok::now();
            host.vraag(regel, R"({"antwoord")");
            double us = us_sinds(t0);
            bool beeld = false;
            for (const auto& r : host.regels) {
                if (r.heel.empty()) continue;
                beeld = true;
                beeld_bytes = r.lengte;
                double u = ui.ontvang(r.heel);
                ui_tijden.push_back(u);
                us += u;
            }
            if (!beeld) state.SkipWithError("geen beeld na de opdracht");
            return us;
        };
        auto de_vloer = [&] {
            std::string tekst = lees_alles(host.data_ / "zindra.json");
            auto t0 = Klok::now();
            kaal_schrijven(host.data_ / "kaal" / "zindra.json", tekst);
            kaal_schrijven(host.reserve_ / "kaal" / "zindra.reserve.json", tekst);
            return us_sinds(t0);
        };
        auto [o, v] = paren.meet(de_opdracht, de_vloer);
        state.SetIterationTime((o + v) / 1e6);
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(host.data_ / "zindra.json"));
    state.counters["beeld_bytes"] = static_cast<double>(beeld_bytes);
    if (Interface::telt) state.counters["ui_us"] = mediaan(ui_tijden);
    paren.meld(state, "opdracht");
}
BENCHMARK(Verandering)
    ->ArgNames({"dagen", "sites"})
    ->Args({10, 0})
    ->Args({3000, 1000})
    ->MinTime(2)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void TikZonderVerandering(benchmark::State& state) {
    Host host(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<double> tik;
    for (auto _ : state) {
        auto t0 = Klok::now();
        host.vraag("{\"tik\":true}\n{}\n", R"({"fout")");
        double us = us_sinds(t0);
        if (!host.regels.empty()) state.SkipWithError("de tik zond iets uit");
        tik.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    state.counters["tik_us"] = mediaan(tik);
}
BENCHMARK(TikZonderVerandering)
    ->ArgNames({"dagen", "sites"})
    ->Args({10, 0})
    ->Args({3000, 1000})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The script's fixed clock, as in the test host.
class VasteTijd final : public Tijdbron {
public:
    std::int64_t systeem_ms() override { return begin_ms; }
    std::int64_t monotoon_ms() override { return begin_ms; }
};

// The view model as the windows get it: only its size is kept.
class MaatVensters final : public Vensters {
public:
    void zend(std::string_view naam, const std::string& payload) override {
        if (naam == "beeld") beeld_bytes = payload.size();
    }
    std::size_t beeld_bytes = 0;
};

// What the test host wires, in this process: the real dispatcher on the
// runtime's workers, the change road, the commit and the data file.
struct Programma {
    fs::path map, data, reserve;
    VasteTijd tijd;
    AppContext ctx{tijd};
    HandAfgifte afgifte;
    MaatVensters vensters;
    StilleMenubalk menubalk;
    AppVastlegger vastlegger{ctx, Buitenwereld{&vensters, nullptr, &menubalk, nullptr, nullptr, &afgifte, &afgifte}};
    std::optional<Gedeeld> gedeeld;
    Looptijd looptijd{2, 1};
    std::optional<Opdrachtomgeving> omgeving;

    Programma(int dagen, int sites) {
        std::string sjabloon = (fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / "zindra-bench-XXXXXX").string();
        map = ::mkdtemp(sjabloon.data());
        data = map / "data";
        reserve = map / "reserve";
        fs::create_directories(data / "kaal");
        fs::create_directories(reserve / "kaal");
        std::ofstream(data / "zindra.json") << gegevens(dagen, sites);
        Geladen geladen = laad_opslag(data, reserve, std::nullopt, tijd);
        vul_aan(geladen, "bench");
        Toestand t = toestand_uit(std::move(geladen.bestand), std::move(geladen.paden));
        t.werkstaat.tijdzone = kern::Tijdzone::vast(3600);
        gedeeld.emplace(std::move(t), ctx, vastlegger);
        omgeving.emplace(Opdrachtomgeving{looptijd, *gedeeld, vastlegger.eigenschappen()});
        gedeeld->verander([](Toestand&, kern::Moment) {});  // start-up's first commit
        afgifte.voer_uit();
    }
    ~Programma() {
        looptijd.wacht();
        fs::remove_all(map);
    }

    // The command until its answer is back and what it handed off has run.
    void opdracht(const std::string& naam, const kern::Json& args) {
        std::promise<Uitslag> belofte;
        auto uitslag = belofte.get_future();
        roep_aan(*omgeving, Aanroep{naam, args, "hoofd", Antwoordgreep([&belofte](Uitslag u) { belofte.set_value(std::move(u)); })});
        if (!uitslag.get()) std::abort();
        afgifte.voer_uit();
    }
};

// The processor time of every thread of this process.
double cpu_us() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

void EigenWeg(benchmark::State& state) {
    Programma p(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Paren paren;
    std::vector<double> opdracht_cpu, vloer_cpu;
    VloerTekst vloer;
    vloer.neem(p.vastlegger.opslag_delen());
    bool aan = true;
    for (auto _ : state) {
        aan = !aan;
        kern::Json args(kern::JsonObject{{"naam", "meldingen"}, {"waarde", aan}});
        auto de_opdracht = [&] {
            p.vensters.beeld_bytes = 0;
            vloer.koel(p.vastlegger.opslag_delen());
            double c0 = cpu_us();
            auto t0 = Klok::now();
            p.opdracht("zet_voorkeur", args);
            double us = us_sinds(t0);
            opdracht_cpu.push_back(cpu_us() - c0);
            if (p.vensters.beeld_bytes == 0) state.SkipWithError("geen beeld na de opdracht");
            vloer.neem(p.vastlegger.opslag_delen());
            return us;
        };
        auto de_vloer = [&] {
            vloer.koel(p.vastlegger.opslag_delen());
            double c0 = cpu_us();
            auto t0 = Klok::now();
            kaal_schrijven(p.data / "kaal" / "zindra.json", vloer.tekst());
            kaal_schrijven(p.reserve / "kaal" / "zindra.reserve.json", vloer.tekst());
            double us = us_sinds(t0);
            vloer_cpu.push_back(cpu_us() - c0);
            return us;
        };
        auto [o, v] = paren.meet(de_opdracht, de_vloer);
        state.SetIterationTime((o + v) / 1e6);
    }
    state.counters["bytes"] = static_cast<double>(p.vastlegger.opslag_tekst().size());
    state.counters["beeld_bytes"] = static_cast<double>(p.vensters.beeld_bytes);
    paren.meld(state, "opdracht");
    state.counters["opdracht_cpu_us"] = mediaan(opdracht_cpu);
    state.counters["vloer_cpu_us"] = mediaan(vloer_cpu);
}
BENCHMARK(EigenWeg)
    ->ArgNames({"dagen", "sites"})
    ->Args({10, 0})
    ->Args({3000, 1000})
    ->MinTime(2)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
