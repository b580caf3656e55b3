// The lock with its desktop service taken away, on a private X11 desktop
// (Xvfb with openbox) with the guard's own loop running: how long a locked
// application (gtk3-demo), brought forward as a window switcher does it
// (_NET_ACTIVE_WINDOW), stays on screen
//  1. after the service was stopped (SIGSTOP) while an allowed application
//     (gtk3-widget-factory) was in front and trusted, each time anew;
//  2. while the service is killed every 0.2 s, brought forward again and
//     again for the whole period.
// Only the service this program started is stopped or killed, by its pid.
// Usage: bench_dienst_weg [times for 1, default 10] [seconds for 2, default 30]
// With ZINDRA_BENCH_ALLES set, every line of the desktop's log and every
// measurement goes to standard error with its time since the start (ms).
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "figuren.hpp"
#include "platform/linux/dienst/x11/x11_scherm.hpp"

namespace zindra::app::test {
namespace {

using namespace std::chrono_literals;
using figuren::Klok;
using proef::wacht_tot;
namespace lb = platform::linuxos;

// Brings `pid` forward and waits until it is hidden again: how long it was on
// screen from the request on. None when the window manager never showed it
// (within a second) or it stayed longer than `geduld`.
std::optional<double> breng_naar_voren(lb::dienst::X11Scherm& x, std::int32_t pid, Klok::duration geduld, int& gemist) {
    auto t0 = Klok::now();
    (void)x.activeer(pid);
    // The window manager de-iconifies on its own time; asked without a pause
    // (one round trip each).
    while (x.iconisch(pid) && Klok::now() - t0 < 1s) {
    }
    if (x.iconisch(pid)) {
        ++gemist;
        return std::nullopt;
    }
    while (!x.iconisch(pid)) {
        if (Klok::now() - t0 > geduld) {
            ++gemist;
            return std::nullopt;
        }
        std::this_thread::sleep_for(2ms);
    }
    return figuren::ms(Klok::now() - t0);
}

int meet(int keer, int seconden) {
    proef::Bureaublad bureaublad(true, true);
    std::atomic<int> vervangen{0};
    auto begin = Klok::now();
    auto log = [&](platform::LogNiveau n, std::string_view doel, const std::string& tekst) {
        if (tekst.find("wordt vervangen") != std::string::npos) ++vervangen;
        if (std::getenv("ZINDRA_BENCH_ALLES"))
            std::cerr << figuren::ms(Klok::now() - begin) << " " << doel << ": " << tekst << "\n";
        else if (n != platform::LogNiveau::Debug && tekst.find("wordt vervangen") == std::string::npos &&
                 tekst.find("opnieuw gestart") == std::string::npos)
            std::cerr << doel << ": " << tekst << "\n";
    };
    auto diensten = lb::maak_sessiediensten(log, ZINDRA_BUREAUDIENST);
    auto x = lb::dienst::X11Scherm::verbind();
    if (!x) return 1;
    auto toegestaan_vooraan = figuren::x11_vooraan(bureaublad, *x, {"gtk3-widget-factory"});
    auto demo_vooraan = toegestaan_vooraan ? figuren::x11_vooraan(bureaublad, *x, {"gtk3-demo"}) : std::nullopt;
    if (!demo_vooraan) return 1;
    const auto &toegestaan = *toegestaan_vooraan, &demo = *demo_vooraan;
    std::printf("venstersysteem %s\n", diensten->vensters->naam().data());

    Bewaking w;
    w.app.zet([](Toestand& t, kern::Moment) { t.bureaublad.linux = {{"gtk3-demo", "GTK+ Demo"}}; });
    w.bewaak(*diensten->platform);
    LopendeWachter lus(w);
    if (!wacht_tot(30s, [&] { return x->iconisch(demo.pid); })) {
        std::fprintf(stderr, "de wachter verborg gtk3-demo niet\n");
        return 1;
    }
    // Longer than any figure the lock could be proud of, short enough to go on.
    constexpr auto geduld = 60s;

    // 1. Stopped while an allowed application is in front.
    {
        std::vector<double> op_scherm;
        int gemist = 0;
        for (int i = 0; i < keer; ++i) {
            (void)x->activeer(toegestaan.pid);
            wacht_tot(10s, [&] { return x->actieve_pid() == toegestaan.pid; });
            std::this_thread::sleep_for(3 * slot::wachter_pauze);  // trusted: no call reaches the service
            auto dienst = diensten->dienst->pid();
            if (!dienst || ::kill(*dienst, SIGSTOP) != 0) {
                ++gemist;
                continue;
            }
            if (auto t = breng_naar_voren(*x, demo.pid, geduld, gemist)) op_scherm.push_back(*t);
        }
        figuren::meld("eenmaal gestopt -> naar voren -> verborgen", op_scherm, gemist);
    }

    // 2. Killed every 0.2 s.
    {
        std::atomic<bool> klaar{false};
        std::atomic<int> gedood{0};
        std::thread moordenaar([&] {
            while (!klaar) {
                if (auto p = diensten->dienst->pid(); p && ::kill(*p, SIGKILL) == 0) ++gedood;
                std::this_thread::sleep_for(200ms);
            }
        });
        std::vector<double> op_scherm;
        int gemist = 0;
        std::mt19937 toeval(1);
        std::uniform_int_distribution<int> verschuiving(0, static_cast<int>(slot::wachter_pauze.count()));
        auto einde = Klok::now() + std::chrono::seconds(seconden);
        auto vervangen_voor = vervangen.load();
        while (Klok::now() < einde) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100 + verschuiving(toeval)));
            auto t0 = Klok::now();
            if (auto t = breng_naar_voren(*x, demo.pid, geduld, gemist)) {
                op_scherm.push_back(*t);
                if (std::getenv("ZINDRA_BENCH_ALLES"))
                    std::cerr << figuren::ms(t0 - begin) << " naar voren, " << *t << " ms op het scherm\n";
            }
        }
        klaar = true;
        moordenaar.join();
        char wat[96];
        std::snprintf(wat, sizeof wat, "elke 0,2 s gedood (%d s) -> naar voren -> verborgen", seconden);
        figuren::meld(wat, op_scherm, gemist);
        std::printf("  bureaudienst %d keer gedood, %d keer vervangen\n", gedood.load(), vervangen.load() - vervangen_voor);
    }
    figuren::meld_belasting();
    return 0;
}

}  // namespace
}  // namespace zindra::app::test

int main(int argc, char** argv) {
    return zindra::app::test::meet(argc > 1 ? std::max(1, std::atoi(argv[1])) : 10,
                                   argc > 2 ? std::max(1, std::atoi(argv[2])) : 30);
}
