// The figures every desktop benchmark gives, each on its own desktop (X11,
// sway, KWin, GNOME Shell) with the guard's own loop running:
//  1. a locked application activated → every window of it hidden, median and
//     worst of N;
//  2. the lock window raised: activated → the back end's raise returned and
//     the program's window (a stand-in process) in front; the raise's own
//     call beside it;
//  3. the guard's CPU over a period with a locked list and nothing to do (an
//     allowed application in front): the program's process (the guard's
//     thread) and the desktop service (its desktop clients).
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bewaking.hpp"
#include "bureaublad.hpp"
#include "platform/linux/sessiediensten.hpp"
#include "platform/linux/dienst/x11/x11_scherm.hpp"

namespace zindra::app::test::figuren {

using Klok = std::chrono::steady_clock;

inline double ms(Klok::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline void meld(const char* wat, std::vector<double> v, int gemist = 0) {
    std::ranges::sort(v);
    if (v.empty()) {
        std::printf("%-52s geen metingen (%d gemist)\n", wat, gemist);
        return;
    }
    std::printf("%-52s mediaan %8.1f ms  slechtste %8.1f ms  (%zu keer%s)\n", wat,
                (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2, v.back(), v.size(),
                gemist ? (", " + std::to_string(gemist) + " gemist").c_str() : "");
}

// After `bewaak`: the guard raises the program's window each time it covers
// an application, as the program wires it (`verhef`: through the window
// system; a stand-in process's window is the program's). The moment each
// raise returned, and how long its call took, are kept.
struct Verheffing {
    std::mutex slot;
    std::vector<Klok::time_point> klaar;
    std::vector<double> klaar_wand;  // the same moments, ms of the wall clock (a compositor's own)
    std::vector<double> duur;

    void koppel(Bewaking& b, std::function<bool()> verhef) {
        b.w->toon_schild = [this, vorige = b.w->toon_schild, verhef = std::move(verhef)](SchildDoel d) {
            vorige(std::move(d));
            auto t = Klok::now();
            bool gelukt = verhef();
            auto n = Klok::now();
            std::lock_guard s(slot);
            if (gelukt) {
                klaar.push_back(n);
                klaar_wand.push_back(std::chrono::duration<double, std::milli>(
                                         std::chrono::system_clock::now().time_since_epoch())
                                         .count());
                duur.push_back(ms(n - t));
            }
        };
    }
    std::size_t aantal() {
        std::lock_guard s(slot);
        return klaar.size();
    }
    // Through the window system, as on Wayland.
    void koppel(Bewaking& b, platform::linuxos::Venstersysteem& v, std::int32_t eigen_pid) {
        koppel(b, [&v, eigen_pid] { return static_cast<bool>(v.verhef_eigen(eigen_pid)); });
    }
    Klok::time_point laatste() {
        std::lock_guard s(slot);
        return klaar.empty() ? Klok::time_point{} : klaar.back();
    }
};

// What a desktop's benchmark gives the loop: how the user activates the
// locked application, and what the desktop itself says of it and of ours.
struct Bureaubediening {
    std::function<void()> activeer;
    std::function<bool()> verborgen;      // every window of the locked application hidden
    std::function<bool()> eigen_vooraan;  // the stand-in in front
};

// 1 and 2: `keer` activations at a random point of the guard's pause, with
// the guard's own loop running; polled every 2 ms.
inline void meet_slot(Bewaking& b, Verheffing& v, const Bureaubediening& d, int keer) {
    std::vector<double> verborgen, verheven;
    int gemist = 0;
    LopendeWachter lus(b);
    proef::wacht_tot(std::chrono::seconds(10), d.verborgen);
    std::mt19937 toeval(1);
    std::uniform_int_distribution<int> verschuiving(0, static_cast<int>(slot::wachter_pauze.count()));
    for (int i = 0; i < keer; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300 + verschuiving(toeval)));
        auto raises = v.aantal();
        auto t0 = Klok::now();
        d.activeer();
        Klok::time_point weg{}, voor{};
        while (Klok::now() - t0 < std::chrono::seconds(5) && (weg == Klok::time_point{} || voor == Klok::time_point{})) {
            if (weg == Klok::time_point{} && d.verborgen()) weg = Klok::now();
            if (voor == Klok::time_point{} && v.aantal() > raises && d.eigen_vooraan())
                voor = std::max(Klok::now(), v.laatste());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (weg == Klok::time_point{}) {
            ++gemist;
            continue;
        }
        verborgen.push_back(ms(weg - t0));
        if (voor != Klok::time_point{}) verheven.push_back(ms(voor - t0));
    }
    meld("geactiveerd -> verborgen (wachterlus)", verborgen, gemist);
    meld("geactiveerd -> eigen venster vooraan (verheven)", verheven,
         static_cast<int>(verborgen.size() - verheven.size()));
    std::vector<double> duur;
    {
        std::lock_guard s(v.slot);
        duur = v.duur;
    }
    meld("  waarvan de verheffing zelf (via de bureaudienst)", duur);
}

inline double proces_cpu_s(pid_t pid) {
    // utime and stime, fields 14 and 15 of /proc/PID/stat, after the name's ')'.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string alles((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto p = alles.rfind(')');
    if (p == std::string::npos) return 0;
    std::istringstream velden(alles.substr(p + 2));
    std::string w;
    double ticks = 0;
    for (int veld = 3; veld <= 15 && velden >> w; ++veld)
        if (veld >= 14) ticks += std::stod(w);
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// 3: the guard's own loop for `duur` with nothing to do.
inline void meet_cpu(Bewaking& b, platform::linuxos::Sessiediensten& diensten, std::chrono::seconds duur) {
    auto dienst = diensten.dienst->pid();
    double dienst0 = dienst ? proces_cpu_s(*dienst) : 0, eigen0 = proces_cpu_s(::getpid());
    auto t0 = Klok::now();
    {
        LopendeWachter lus(b);
        std::this_thread::sleep_for(duur);
    }
    double wand = std::chrono::duration<double>(Klok::now() - t0).count();
    double eigen = proces_cpu_s(::getpid()) - eigen0, bij_dienst = dienst ? proces_cpu_s(*dienst) - dienst0 : 0;
    std::printf("CPU over %.0f s, slot dicht met een lijst, niets te doen: programma %.2f s (%.2f %% van een kern), "
                "bureaudienst %.2f s (%.2f %%)%s\n",
                wand, eigen, 100 * eigen / wand, bij_dienst, 100 * bij_dienst / wand,
                dienst ? "" : " (geen bureaudienst gevonden)");
}

// Starts `argv` as an X11 client of the desktop and waits until it is in
// front; none, with a line on standard error, when it did not come.
inline std::optional<proef::Proces> x11_vooraan(proef::Bureaublad& b, platform::linuxos::dienst::X11Scherm& x,
                                                 const std::vector<std::string>& argv) {
    auto p = b.start(argv, {{"GDK_BACKEND", "x11"}});
    if (!proef::wacht_tot(std::chrono::seconds(30), [&] { return x.actieve_pid() == p.pid; })) {
        std::fprintf(stderr, "%s kwam niet vooraan\n", argv.front().c_str());
        return std::nullopt;
    }
    return p;
}

inline void meld_belasting() {
    double g[3] = {0, 0, 0};
    if (::getloadavg(g, 3) == 3) std::printf("belasting (1, 5, 15 min): %.2f %.2f %.2f\n", g[0], g[1], g[2]);
}

}  // namespace zindra::app::test::figuren
