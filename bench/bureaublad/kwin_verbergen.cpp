// The guard on a private KDE Plasma desktop (KWin on Wayland, headless):
//  1. a locked application (gtk3-demo, a native Wayland client) activated
//     while the guard's own loop runs → all its windows minimised: median and
//     worst of N, timed inside KWin by a script of the benchmark's own (one
//     clock for both moments);
//  2. the back end's own part: one hide through the desktop service, as the
//     program calls it, median and worst of N;
//  3. our window raised above the front application: yes or no;
//  4. with 1, the lock window raised: activated → the back end's raise
//     returned and our window (a stand-in) active in KWin, and the guard's
//     CPU with nothing to do (figuren.hpp).
// Usage: bench_kwin_verbergen [times, default 20] [seconds of CPU, default 60]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "figuren.hpp"
#include "kwin_opstelling.hpp"

namespace zindra::app::test {
namespace {

double mediaan(std::vector<double> v) {
    std::ranges::sort(v);
    return v.empty() ? 0 : v[v.size() / 2];
}

// The moments (ms, KWin's clock) the benchmark's stopwatch printed for `soort`.
std::vector<double> momenten(proef::KWinBureaublad& kwin, const std::string& soort) {
    std::vector<double> uit;
    auto teken = "zindra-stopwatch " + soort + " ";
    for (const auto& r : kwin.regels_met(teken)) uit.push_back(std::stod(r.substr(r.find(teken) + teken.size())));
    return uit;
}

int meet(int keer, int cpu_seconden) {
    KWinOpstelling o;
    if (o.p->beperking()) {
        std::printf("KWin-script draait niet: %s\n", o.p->beperking()->c_str());
        return 1;
    }
    auto eigen = o.kwin.start_wayland({"gtk3-widget-factory"});
    if (!wacht_tot(30s, [&] { return o.vooraan(eigen.pid); })) {
        std::printf("gtk3-widget-factory kwam niet vooraan\n");
        return 1;
    }
    auto app = o.kwin.start_wayland({"gtk3-demo"});
    if (!wacht_tot(30s, [&] { return o.vooraan(app.pid); })) {
        std::printf("gtk3-demo kwam niet vooraan\n");
        return 1;
    }
    auto pid = std::to_string(app.pid);
    o.kwin.laad_script("workspace.clientActivated.connect(function (c) {\n"
                       "    if (c && c.pid == " + pid + ") print('zindra-stopwatch actief ' + Date.now());\n"
                       "    if (c && c.pid == " + std::to_string(eigen.pid) + ") print('zindra-stopwatch eigen ' + Date.now());\n"
                       "});\n"
                       "workspace.clientMinimized.connect(function (c) {\n"
                       "    if (c.pid == " + pid + ") print('zindra-stopwatch weg ' + Date.now());\n"
                       "});\n",
                       "zindra-stopwatch");
    const std::string activeer = "workspace.clientList().forEach(function (c) {\n"
                                 "    if (c.pid == " + pid + ") { c.minimized = false; workspace.activeClient = c; }\n"
                                 "});\n";
    o.app.zet([](Toestand& t, kern::Moment) {
        t.bureaublad.linux = {{"gtk3-demo", "GTK Demo"}};
        t.bureaublad.sites = {"afleiding.test"};
    });
    figuren::Verheffing verheffing;
    verheffing.koppel(o, *o.diensten->vensters, eigen.pid);

    std::vector<double> tijden, verheven;
    int gemist = 0;
    {
        // The guard's own loop, as the program runs it.
        LopendeWachter lus(o);
        if (!wacht_tot(10s, [&] { return momenten(o.kwin, "weg").size() == 1; })) {
            std::printf("de wachter verborg gtk3-demo niet\n");
            return 1;
        }
        // At a random point of the guard's pause: the figure spans all of it.
        std::mt19937 toeval(1);
        std::uniform_int_distribution<int> verschuiving(0, static_cast<int>(slot::wachter_pauze.count()));
        for (int i = 0; i < keer; ++i) {
            std::this_thread::sleep_for(1s + std::chrono::milliseconds(verschuiving(toeval)));
            auto voor = momenten(o.kwin, "weg").size();
            o.kwin.laad_script(activeer, "zindra-activeer");
            if (!wacht_tot(10s, [&] { return momenten(o.kwin, "weg").size() > voor; })) {
                ++gemist;
                continue;
            }
            auto actief = momenten(o.kwin, "actief");
            auto weg = momenten(o.kwin, "weg");
            tijden.push_back(weg.back() - actief.back());
            // Our window active after the activation, and the raise returned.
            std::vector<double> eigen_actief;
            bool op = wacht_tot(5s, [&] {
                eigen_actief = momenten(o.kwin, "eigen");
                return !eigen_actief.empty() && eigen_actief.back() >= actief.back() &&
                       verheffing.aantal() > 0 && verheffing.klaar_wand.back() >= actief.back();
            });
            if (op) {
                std::lock_guard s(verheffing.slot);
                verheven.push_back(std::max(eigen_actief.back(), verheffing.klaar_wand.back()) - actief.back());
            }
        }
        figuren::meld("geactiveerd -> eigen venster vooraan (verheven)", verheven,
                      static_cast<int>(tijden.size() - verheven.size()));
        std::lock_guard s(verheffing.slot);
        figuren::meld("  waarvan de verheffing zelf (via de bureaudienst)", verheffing.duur);
    }
    std::printf("geactiveerd → verborgen (wachter in zijn eigen lus, pauze %lld ms): mediaan %.0f ms, slechtste %.0f ms, "
                "%zu van %d keer, %d gemist\n",
                static_cast<long long>(slot::wachter_pauze.count()), mediaan(tijden),
                tijden.empty() ? 0.0 : *std::ranges::max_element(tijden), tijden.size(), keer, gemist);
    // Our window in front, the locked application hidden: nothing to do.
    figuren::meet_cpu(o, *o.diensten, std::chrono::seconds(cpu_seconden));

    o.app.zet([](Toestand& t, kern::Moment) { t.bureaublad.linux = {}; });
    std::vector<double> eigen_deel;
    for (int i = 0; i < keer; ++i) {
        o.kwin.laad_script(activeer, "zindra-activeer");
        if (!wacht_tot(5s, [&] { return o.vooraan(app.pid); })) continue;
        auto begin = Klok::now();
        if (o.diensten->vensters->verberg(app.pid))
            eigen_deel.push_back(std::chrono::duration<double, std::milli>(Klok::now() - begin).count());
    }
    std::printf("verbergen door de bureaudienst: mediaan %.1f ms, slechtste %.1f ms, %zu van %d keer\n",
                mediaan(eigen_deel), eigen_deel.empty() ? 0.0 : *std::ranges::max_element(eigen_deel),
                eigen_deel.size(), keer);

    o.kwin.laad_script(activeer, "zindra-activeer");
    wacht_tot(5s, [&] { return o.vooraan(app.pid); });
    bool boven = o.diensten->vensters->verhef_eigen(eigen.pid) && o.diensten->vensters->haal_terug(app.pid) &&
                    wacht_tot(5s, [&] { return o.vooraan(app.pid); });
    auto vensters = o.kwin.vensters().value_or(std::vector<proef::KWinVenster>{});
    auto van = [&](pid_t p) { return std::ranges::find(vensters, p, &proef::KWinVenster::pid); };
    boven = boven && van(eigen.pid) != vensters.end() && van(app.pid) != vensters.end() &&
               van(eigen.pid)->boven && van(eigen.pid)->stapel > van(app.pid)->stapel;
    std::printf("eigen venster boven de voorste app: %s\n", boven ? "ja" : "nee");
    figuren::meld_belasting();
    return 0;
}

}  // namespace
}  // namespace zindra::app::test

int main(int argc, char** argv) {
    int keer = argc > 1 ? std::atoi(argv[1]) : 20;
    int seconden = argc > 2 ? std::atoi(argv[2]) : 60;
    return zindra::app::test::meet(keer > 0 ? keer : 20, seconden > 0 ? seconden : 60);
}
