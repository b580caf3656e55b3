// The guard on a private X11 desktop (Xvfb with openbox), the figures of
// figuren.hpp: a locked application (gtk3-demo, an X11 client) activated as
// a window switcher does (_NET_ACTIVE_WINDOW) to iconic again, our window (a
// stand-in) raised as the shell does it there (its own present, which under
// an EWMH window manager is the same request) and in front, and the guard's
// CPU with nothing to do.
// Usage: bench_x11_verbergen [times, default 20] [seconds of CPU, default 60]
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "figuren.hpp"
#include "platform/linux/dienst/x11/x11_scherm.hpp"

namespace zindra::app::test {
namespace {

using namespace std::chrono_literals;
using proef::wacht_tot;
namespace lb = platform::linuxos;

int meet(int keer, int cpu_seconden) {
    proef::Bureaublad bureaublad(true, true);
    auto log = [](platform::LogNiveau, std::string_view doel, const std::string& tekst) {
        std::cerr << doel << ": " << tekst << "\n";
    };
    auto diensten = lb::maak_sessiediensten(log, ZINDRA_BUREAUDIENST);
    auto x = lb::dienst::X11Scherm::verbind();
    if (!x) return 1;
    auto eigen_vooraan = figuren::x11_vooraan(bureaublad, *x, {"gtk3-widget-factory"});
    auto demo_vooraan = eigen_vooraan ? figuren::x11_vooraan(bureaublad, *x, {"gtk3-demo"}) : std::nullopt;
    if (!demo_vooraan) return 1;
    const auto &eigen = *eigen_vooraan, &demo = *demo_vooraan;
    std::printf("venstersysteem %s, %d keer\n", diensten->vensters->naam().data(), keer);

    Bewaking w;
    w.app.zet([](Toestand& t, kern::Moment) {
        t.bureaublad.linux = {{"gtk3-demo", "GTK+ Demo"}};
        t.bureaublad.sites = {"afleiding.test"};
    });
    w.bewaak(*diensten->platform);
    figuren::Verheffing verheffing;
    verheffing.koppel(w, [&] { return x->activeer(eigen.pid) && diensten->vensters->verhef_eigen(eigen.pid); });
    figuren::meet_slot(w, verheffing,
                       {.activeer =
                            [&] {
                                // The window manager de-iconifies on its own time: the
                                // activation counts until it did. Asked without a pause
                                // (one round trip each): the guard hides it within
                                // milliseconds.
                                (void)x->activeer(demo.pid);
                                auto t = figuren::Klok::now();
                                while (x->iconisch(demo.pid) && figuren::Klok::now() - t < 1s) {
                                }
                            },
                        .verborgen = [&] { return x->iconisch(demo.pid); },
                        .eigen_vooraan = [&] { return x->actieve_pid() == eigen.pid; }},
                       keer);
    figuren::meet_cpu(w, *diensten, std::chrono::seconds(cpu_seconden));
    figuren::meld_belasting();
    return 0;
}

}  // namespace
}  // namespace zindra::app::test

int main(int argc, char** argv) {
    return zindra::app::test::meet(argc > 1 ? std::max(1, std::atoi(argv[1])) : 20,
                                   argc > 2 ? std::max(1, std::atoi(argv[2])) : 60);
}
