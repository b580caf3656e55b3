// The guard on a private headless GNOME Shell with the program's extension
// active (as after the login that follows its install), the figures of
// figuren.hpp: a locked application (gtk3-demo, a native Wayland client)
// activated as a click would (the extension's ShowPid) to minimised again,
// our window (a stand-in) raised, and the guard's CPU with nothing to do;
// beside them the back end alone: activated, seen in front through the
// extension's signal, hidden by one call. The session runs in a private mount
// and network namespace (this program runs itself again there), as root.
// Usage: bench_gnome_verbergen [times, default 20] [seconds of CPU, default 60]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "figuren.hpp"
#include "gnome_sessie.hpp"

namespace zindra::app::test {
namespace {

using namespace std::chrono_literals;
using figuren::Klok;
using figuren::ms;
using proef::wacht_tot;

int meet(int keer, int cpu_seconden) {
    gnome::GnomeSessie g;
    if (!g.start_met_uitbreiding()) {
        std::fprintf(stderr, "GNOME Shell kwam niet op met de uitbreiding:\n%s\n", g.shell_log().c_str());
        return 1;
    }
    auto b = gnome::maak_gnome_diensten();
    auto& p = *b->platform;
    auto eigen = g.start_gtk("gtk3-widget-factory", false);
    auto demo = g.start_gtk("gtk3-demo", false);
    if (!wacht_tot(60s, [&] { return g.heeft_venster(demo.pid()) && g.heeft_venster(eigen.pid()); })) {
        std::fprintf(stderr, "de vensters kwamen niet: %s\n", g.beschrijf().c_str());
        return 1;
    }
    (void)g.activeer(demo.pid());
    std::printf("venstersysteem %s, %d keer\n", b->vensters->naam().data(), keer);

    // The back end alone, without the guard's round.
    std::vector<double> kaal;
    for (int i = 0; i < keer; ++i) {
        auto t0 = Klok::now();
        if (!g.activeer(demo.pid()) || !wacht_tot(20s, [&] { return b->vensters->voorste_pid() == demo.pid(); }) ||
            !b->vensters->verberg(demo.pid()))
            continue;
        kaal.push_back(ms(Klok::now() - t0));
    }
    figuren::meld("geactiveerd -> verborgen (de achterkant alleen)", kaal, keer - static_cast<int>(kaal.size()));

    Bewaking w;
    w.app.zet([](Toestand& t, kern::Moment) {
        t.bureaublad.linux = {{"gtk3-demo", "gtk3-demo"}};
        t.bureaublad.sites = {"afleiding.test"};
    });
    w.bewaak(p);
    figuren::Verheffing verheffing;
    verheffing.koppel(w, *b->vensters, eigen.pid());
    figuren::meet_slot(w, verheffing,
                       {.activeer = [&] { (void)g.activeer(demo.pid()); },
                        .verborgen = [&] { return g.verborgen(demo.pid()); },
                        .eigen_vooraan = [&] { return g.voorste() == eigen.pid() && g.bovenste() == eigen.pid(); }},
                       keer);
    figuren::meet_cpu(w, *b, std::chrono::seconds(cpu_seconden));
    figuren::meld_belasting();
    return 0;
}

}  // namespace
}  // namespace zindra::app::test

int main(int argc, char** argv) {
    using namespace zindra::app::test;
    if (::geteuid() != 0) {
        std::fprintf(stderr, "een eigen naamruimte vraagt root\n");
        return 2;
    }
    if (!gnome::afgezonderd_nu()) return gnome::draai_afgezonderd(std::vector<std::string>(argv + 1, argv + argc));
    return meet(argc > 1 ? std::max(1, std::atoi(argv[1])) : 20, argc > 2 ? std::max(1, std::atoi(argv[2])) : 60);
}
