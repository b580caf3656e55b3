// The guard on headless phoc (as root: the session runs in a namespace of its
// own as an unprivileged user), the figures of figuren.hpp. phoc ignores
// minimise, so a locked application activated is never hidden: what the user
// sees is the lock window raised over it (phoc shows every window across the
// whole screen), and that is what is timed, from the activation (by a window
// switcher of the test's own, through the same list of toplevels) to our
// window in front again. Beside it the back end's parts through the desktop
// service: the front application read, and the refused hiding, median and
// worst of N.
// Usage: bench_phoc_verbergen [times, default 10] [seconds of CPU, default 60]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "figuren.hpp"
#include "phoc_opstelling.hpp"
#include "platform/linux/dienst/wlr/wlr_vensters.hpp"

namespace zindra::app::test {
namespace {

using Klok = std::chrono::steady_clock;

using figuren::meld;
using figuren::ms;

int meet(int keer, int cpu_seconden) {
    PhocOpstelling o;
    auto eigen_venster = o.start_gtk("gtk3-widget-factory");
    if (!proef::wacht_tot(30s, [&] { return o.vooraan(eigen_venster.pid); })) {
        std::fprintf(stderr, "gtk3-widget-factory kwam niet vooraan\n");
        return 1;
    }
    auto demo = o.start_gtk("gtk3-demo");
    if (!proef::wacht_tot(30s, [&] { return o.vooraan(demo.pid); })) {
        std::fprintf(stderr, "gtk3-demo kwam niet vooraan\n");
        return 1;
    }
    // The user's window switcher, on a connection of its own.
    std::unique_ptr<lb::dienst::WlrVensters> wisselaar;
    {
        proef::Omgevingswaarde wl("WAYLAND_DISPLAY", o.socket.c_str());
        wisselaar = lb::dienst::WlrVensters::verbind();
    }
    if (!wisselaar) {
        std::fprintf(stderr, "geen lijst van vensters\n");
        return 1;
    }
    std::vector<double> voorste, verberg;
    for (int i = 0; i < keer; ++i) {
        auto t = Klok::now();
        (void)o.p->werkruimte.voorste();
        voorste.push_back(ms(Klok::now() - t));
    }
    for (int i = 0; i < keer; ++i) {
        auto t = Klok::now();
        (void)o.p->werkruimte.verberg(demo.pid);
        verberg.push_back(ms(Klok::now() - t));
    }
    std::printf("venstersysteem %s, %d keer\n", o.diensten->vensters->naam().data(), keer);
    meld("voorste app (via de bureaudienst)", voorste);
    meld("verbergen, door phoc genegeerd (via de bureaudienst)", verberg);

    o.app.zet([](Toestand& t, kern::Moment) { t.bureaublad.linux = {{"gtk3-demo", "GTK+ Demo"}}; });
    figuren::Verheffing verheffing;
    verheffing.koppel(o, *o.diensten->vensters, eigen_venster.pid);
    auto bedekt = [&] { return wisselaar->voorste_pid() == eigen_venster.pid; };
    figuren::meet_slot(o, verheffing,
                       {.activeer = [&] { (void)wisselaar->haal_terug(demo.pid); },
                        .verborgen = bedekt,
                        .eigen_vooraan = bedekt},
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
    return zindra::app::test::meet(argc > 1 ? std::max(1, std::atoi(argv[1])) : 10,
                                   argc > 2 ? std::max(1, std::atoi(argv[2])) : 60);
}
