// The running program with its lock window at rest, on headless sway (as
// root: the session runs in a namespace of its own as an unprivileged user):
// the program started hidden with one application locked (gtk3-demo) and the
// lock closed; then that application started, hidden by the guard and
// covered by the lock window. Once the window has rested (no input since it
// appeared), the CPU of the program's whole process tree over a period, in %
// of one core, per process and summed; beside it the same tree before, hidden
// with nothing shown, as its floor.
// Usage: bench_schild_rust [seconds, default 30] [program, default the build's]
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "figuren.hpp"
#include "sway_opstelling.hpp"
#include "tests/steun/processen.hpp"

namespace zindra::app::test {
namespace {

using Klok = std::chrono::steady_clock;
namespace fs = std::filesystem;

// `pid` and everything it started.
std::vector<pid_t> boom(pid_t pid) {
    auto uit = proef::nakomelingen(pid);
    uit.insert(uit.begin(), pid);
    return uit;
}

std::string naam_van(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/comm");
    std::string n;
    std::getline(f, n);
    return n;
}

// Clock ticks on a processor, per process of the tree (stat's user and
// system time, which keeps the time of threads that ended).
std::map<pid_t, long long> cpu_tikken(pid_t wortel) {
    std::map<pid_t, long long> uit;
    for (pid_t p : boom(wortel)) {
        std::ifstream f("/proc/" + std::to_string(p) + "/stat");
        std::string regel;
        std::getline(f, regel);
        // From field 3 on, past the name (which may hold spaces and
        // brackets); user and system time are fields 14 and 15.
        auto na_naam = regel.rfind(')');
        if (na_naam == std::string::npos) continue;
        std::istringstream rest(regel.substr(na_naam + 1));
        std::string veld;
        for (int i = 3; i < 14; ++i) rest >> veld;
        long long utime = 0, stime = 0;
        if (rest >> utime >> stime) uit[p] = utime + stime;
    }
    return uit;
}

// CPU of the tree over `duur`, per process name and summed ("alles").
std::map<std::string, double> meet(pid_t wortel, std::chrono::seconds duur) {
    auto voor = cpu_tikken(wortel);
    auto t0 = Klok::now();
    std::this_thread::sleep_for(duur);
    auto na = cpu_tikken(wortel);
    double wand = std::chrono::duration<double>(Klok::now() - t0).count();
    static const double per_seconde = static_cast<double>(::sysconf(_SC_CLK_TCK));
    std::map<std::string, double> uit;
    for (const auto& [p, tikken] : na) {
        auto it = voor.find(p);
        double procent = 100.0 * static_cast<double>(tikken - (it == voor.end() ? 0 : it->second)) / per_seconde / wand;
        uit[naam_van(p)] += procent;
        uit["alles"] += procent;
    }
    return uit;
}

void meld(const char* wat, const std::map<std::string, double>& m) {
    std::printf("%s: %.2f %% van een kern\n", wat, m.at("alles"));
    for (const auto& [naam, procent] : m)
        if (naam != "alles") std::printf("    %-20s %6.2f %%\n", naam.c_str(), procent);
}

int bench(std::chrono::seconds duur, const std::string& programma) {
    proef::WaylandSessie sessie{{"sway", "-c", "/dev/null"}, SwayOpstelling::sway_omgeving()};
    auto sock = sessie.zoek("sway-ipc.", 10s).value_or("").string();
    if (sock.empty()) {
        std::fprintf(stderr, "sway gaf geen IPC-socket\n");
        return 1;
    }
    // A user past the welcome, at the hearth with nothing earned: the lock
    // is closed over gtk3-demo.
    struct stat eigenaar {};
    ::stat(sessie.map().c_str(), &eigenaar);
    auto map = sessie.map() / "data" / "nl.zindra.app";
    fs::create_directories(map);
    std::ofstream(map / "zindra.json")
        << R"({"staat":{"phase":"atHearth"},"bureaublad":{"appsLinux":[{"id":"gtk3-demo","naam":"GTK+ Demo"}]},)"
        << R"("voorkeuren":{"ingewerkt":true,"slotToken":"0123456789abcdef0123456789abcdef"}})";
    for (auto p = map; p != sessie.map(); p = p.parent_path())
        (void)!::chown(p.c_str(), eigenaar.st_uid, eigenaar.st_gid);
    (void)!::chown((map / "zindra.json").c_str(), eigenaar.st_uid, eigenaar.st_gid);

    const std::map<std::string, std::string> omgeving{
        {"GDK_BACKEND", "wayland"}, {"SWAYSOCK", sock}, {"XDG_CURRENT_DESKTOP", "sway"}};
    auto bus = sessie.start({"dbus-run-session", "--", programma, "--verborgen"}, omgeving);
    pid_t app = 0;
    proef::wacht_tot(30s, [&] {
        for (pid_t p : boom(bus.pid))
            if (naam_van(p) == "zindra") app = p;
        return app != 0;
    });
    if (!app) {
        std::fprintf(stderr, "het programma startte niet%s\n", sessie.uitvoer().c_str());
        return 1;
    }
    auto zichtbaar = [&](pid_t pid) {
        auto v = sway::Verbinding::open(sock);
        auto b = v ? v->vraag(sway::Soort::Boom) : std::nullopt;
        if (!b) return false;
        return std::ranges::any_of(sway::vensters_van(*b), [&](const auto& w) { return w.pid == pid && !w.verborgen; });
    };
    // Past its start-up, hidden.
    std::this_thread::sleep_for(20s);
    auto verborgen = meet(app, duur);

    auto demo = sessie.start({"gtk3-demo"}, omgeving);
    auto t0 = Klok::now();
    if (!proef::wacht_tot(60s, [&] { return zichtbaar(app); })) {
        std::fprintf(stderr, "geen slotvenster binnen 60 s%s\n", sessie.uitvoer().c_str());
        return 1;
    }
    std::printf("slotvenster na %.1f s\n", std::chrono::duration<double>(Klok::now() - t0).count());
    // Its first seconds are lively; then it rests.
    auto levendig = meet(app, 6s);
    std::this_thread::sleep_for(14s);
    auto schild = meet(app, duur);
    bool nog = zichtbaar(app) && !zichtbaar(demo.pid);

    std::printf("programmaboom onder sway headless, %lld s per meting\n", static_cast<long long>(duur.count()));
    meld("verborgen, niets in beeld", verborgen);
    meld("slotvenster, de eerste 6 s", levendig);
    meld("slotvenster in rust (vanaf 20 s)", schild);
    if (!nog) std::printf("let op: het slotvenster stond er aan het eind niet meer (of de app wel)\n");
    figuren::meld_belasting();

    // The watchdog would start the program again: everything held, then ended.
    auto alles = boom(bus.pid);
    for (pid_t p : alles) ::kill(p, SIGSTOP);
    for (pid_t p : alles) ::kill(p, SIGKILL);
    return 0;
}

}  // namespace
}  // namespace zindra::app::test

int main(int argc, char** argv) {
    if (!zindra::proef::WaylandSessie::mogelijk()) {
        std::fprintf(stderr, "een eigen naamruimte vraagt root\n");
        return 2;
    }
    int seconden = argc > 1 ? std::atoi(argv[1]) : 30;
    std::string programma = argc > 2 ? argv[2] : ZINDRA_BOUWMAP "/app/zindra";
    return zindra::app::test::bench(std::chrono::seconds(std::max(5, seconden)), programma);
}
