// The guard on headless sway (as root: the session runs in a namespace of
// its own as an unprivileged user):
//  1. the time from a locked application activated (shown from the
//     scratchpad and focused, as a user's window switcher does) to every
//     window of it hidden again, with the guard's own loop running: median
//     and worst of N (sway's focus event wakes the guard's pause, so what
//     is left is the event's way to the program, one round and the hiding);
//  2. the back end's parts through the desktop service: the front
//     application read, and the hiding call, median and worst of N.
// Usage: bench_sway_verbergen [times, default 20]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "sway_opstelling.hpp"

namespace zindra::app::test {
namespace {

using Klok = std::chrono::steady_clock;

double ms(Klok::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void meld(const char* wat, std::vector<double> v) {
    std::ranges::sort(v);
    if (v.empty()) return;
    std::printf("%-44s mediaan %8.2f ms  slechtste %8.2f ms  (%zu keer)\n", wat, v[v.size() / 2], v.back(), v.size());
}

int meet(int keer) {
    SwayOpstelling o;
    auto demo = o.sessie.start({"gtk3-demo"}, {{"GDK_BACKEND", "wayland"}});
    if (!proef::wacht_tot(30s, [&] { return o.vooraan(demo.pid); })) {
        std::fprintf(stderr, "gtk3-demo kwam niet vooraan\n");
        return 1;
    }
    std::vector<double> voorste, verberg;
    for (int i = 0; i < keer; ++i) {
        auto t = Klok::now();
        (void)o.p->werkruimte.voorste();
        voorste.push_back(ms(Klok::now() - t));
    }
    auto eigen = sway::Verbinding::open(o.sock);
    auto toon = [&] {
        auto pid = "[pid=" + std::to_string(demo.pid) + "] ";
        (void)eigen->vraag(sway::Soort::Opdracht, pid + "scratchpad show; " + pid + "floating disable");
        (void)eigen->vraag(sway::Soort::Opdracht, pid + "focus");
    };
    for (int i = 0; i < keer; ++i) {
        auto t = Klok::now();
        (void)o.p->werkruimte.verberg(demo.pid);
        verberg.push_back(ms(Klok::now() - t));
        toon();
        proef::wacht_tot(5s, [&] { return o.zichtbaar_vooraan(demo.pid); });
    }

    o.app.zet([](Toestand& t, kern::Moment) { t.bureaublad.linux = {{"gtk3-demo", "GTK+ Demo"}}; });
    std::vector<double> verborgen;
    int gemist = 0;
    {
        std::jthread lus([w = o.w, generatie = o.w->generatie.load()](std::stop_token st) { wachter_lus(w, generatie, st); });
        proef::wacht_tot(10s, [&] { return o.verborgen(demo.pid); });
        for (int i = 0; i < keer; ++i) {
            // Spread over the guard's round.
            std::this_thread::sleep_for(std::chrono::milliseconds(300 + (i * 137) % 700));
            auto t = Klok::now();
            toon();
            bool weg = false;
            while (!weg && Klok::now() - t < 5s) {
                weg = o.verborgen(demo.pid);
                if (!weg) std::this_thread::sleep_for(2ms);
            }
            if (weg)
                verborgen.push_back(ms(Klok::now() - t));
            else
                ++gemist;
        }
    }
    std::printf("venstersysteem %s, %d keer\n", o.diensten->vensters->naam().data(), keer);
    meld("geactiveerd -> verborgen (wachterlus)", verborgen);
    meld("voorste app (via de bureaudienst)", voorste);
    meld("verbergen (via de bureaudienst)", verberg);
    if (gemist) std::printf("niet verborgen binnen 5 s: %d keer\n", gemist);
    return gemist ? 1 : 0;
}

}  // namespace
}  // namespace zindra::app::test

int main(int argc, char** argv) {
    if (!zindra::proef::WaylandSessie::mogelijk()) {
        std::fprintf(stderr, "een eigen naamruimte vraagt root\n");
        return 2;
    }
    return zindra::app::test::meet(argc > 1 ? std::max(1, std::atoi(argv[1])) : 20);
}
