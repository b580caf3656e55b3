// The guard on headless sway (as root: the session runs in a namespace of
// its own as an unprivileged user), the figures of figuren.hpp: a locked
// application activated (shown from the scratchpad and focused, as a user's
// window switcher does) to hidden again, our window raised, and the guard's
// CPU with nothing to do; sway's focus event wakes the guard's pause, so what
// is left is the event's way to the program, one round and the hiding.
// Beside them the back end's parts through the desktop service: the front
// application read, and the hiding call, median and worst of N.
// Usage: bench_sway_verbergen [times, default 20] [seconds of CPU, default 60]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "figuren.hpp"
#include "sway_opstelling.hpp"

namespace zindra::app::test {
namespace {

using Klok = std::chrono::steady_clock;

using figuren::meld;
using figuren::ms;

int meet(int keer, int cpu_seconden) {
    SwayOpstelling o;
    auto eigen_venster = o.sessie.start({"gtk3-widget-factory"}, {{"GDK_BACKEND", "wayland"}});
    if (!proef::wacht_tot(30s, [&] { return o.vooraan(eigen_venster.pid); })) {
        std::fprintf(stderr, "gtk3-widget-factory kwam niet vooraan\n");
        return 1;
    }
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

    std::printf("venstersysteem %s, %d keer\n", o.diensten->vensters->naam().data(), keer);
    meld("voorste app (via de bureaudienst)", voorste);
    meld("verbergen (via de bureaudienst)", verberg);

    o.app.zet([](Toestand& t, kern::Moment) {
        t.bureaublad.linux = {{"gtk3-demo", "GTK+ Demo"}};
        t.bureaublad.sites = {"afleiding.test"};
    });
    figuren::Verheffing verheffing;
    verheffing.koppel(o, *o.diensten->vensters, eigen_venster.pid);
    figuren::meet_slot(o, verheffing,
                       {.activeer = toon,
                        .verborgen = [&] { return o.verborgen(demo.pid); },
                        .eigen_vooraan = [&] { return o.zichtbaar_vooraan(eigen_venster.pid); }},
                       keer);
    figuren::meet_cpu(o, *o.diensten, std::chrono::seconds(cpu_seconden));
    figuren::meld_belasting();
    return 0;
}

}  // namespace
}  // namespace zindra::app::test

int main(int argc, char** argv) {
    if (!zindra::proef::WaylandSessie::mogelijk()) {
        std::fprintf(stderr, "een eigen naamruimte vraagt root\n");
        return 2;
    }
    return zindra::app::test::meet(argc > 1 ? std::max(1, std::atoi(argv[1])) : 20,
                                   argc > 2 ? std::max(1, std::atoi(argv[2])) : 60);
}
