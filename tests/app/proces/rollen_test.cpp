// The program in its three roles: killed (SIGKILL, or a SIGTERM outside the
// end of the session), it is brought back by its watchdog; stopped in order,
// it stays away. The windows are left out (the zindra-zonder-schil build of
// the program) so only the processes are under test.
#include "tests/app/hulp/starten.hpp"
#include "tests/app/hulp/tijdelijk.hpp"
#include "tests/app/hulp/wachten.hpp"
#include "tests/steun/processen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using zindra::proef::lees_bestand;
using zindra::proef::TijdelijkeMap;
using zindra::proef::wacht_op_einde;

extern char** environ;

namespace {

struct Stand {
    pid_t app = 0, waakhond = 0;
};

std::vector<Stand> lees_stand(const fs::path& p) {
    std::vector<Stand> uit;
    std::istringstream in(lees_bestand(p));
    std::string a, w;
    Stand s;
    while (in >> a >> s.app >> w >> s.waakhond) uit.push_back(s);
    return uit;
}

std::vector<Stand> wacht_op_stand(const fs::path& p, std::size_t aantal, std::chrono::milliseconds max) {
    auto eind = std::chrono::steady_clock::now() + max;
    auto s = lees_stand(p);
    while (s.size() < aantal && std::chrono::steady_clock::now() < eind) {
        std::this_thread::sleep_for(20ms);
        s = lees_stand(p);
    }
    return s;
}

bool wacht_op_log(const fs::path& log, std::string_view regel, std::chrono::milliseconds max) {
    auto eind = std::chrono::steady_clock::now() + max;
    while (lees_bestand(log).find(regel) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= eind) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

using zindra::proef::kinderen_van;

// Ends a program and its watchdog for good: both stopped first, so neither
// can act on the other's end.
void beeindig_voorgoed(const std::vector<Stand>& standen) {
    std::vector<pid_t> alle;
    for (const auto& st : standen)
        for (pid_t p : {st.app, st.waakhond}) {
            if (p <= 0) continue;  // never a whole process group
            alle.push_back(p);
            for (pid_t k : kinderen_van(p)) alle.push_back(k);
        }
    for (pid_t p : alle) ::kill(p, SIGSTOP);
    for (pid_t p : alle) {
        ::kill(p, SIGKILL);
        ::waitpid(p, nullptr, WNOHANG);
    }
}

// A private place for one program: its data folders and the file it reports to.
struct Plek {
    TijdelijkeMap map;
    fs::path stand = map.pad / "stand";
    fs::path log = map.pad / "data" / "nl.zindra.app" / "zindra.log";
    Plek() {
        // Orphans (a relaunched program, whose watchdog parent ends) come to us.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        ::setenv("XDG_DATA_HOME", (map.pad / "data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (map.pad / "state").c_str(), 1);  // the data file's backup
        ::setenv("ZINDRA_STAND", stand.c_str(), 1);
    }
    ~Plek() {
        // What the place reported, and all else it started: a watchdog's
        // reserve (which would bring the program back into the folder as it is
        // removed), the desktop service, a relaunch that had not reported yet.
        // Everything gone before the folder is removed. A watchdog may start one more in the
        // moment before it is stopped, so again until none is left.
        for (int ronde = 0; ronde < 20; ++ronde) {
            auto standen = lees_stand(stand);
            for (pid_t p : van_deze_plek()) standen.push_back({p, p});
            if (standen.empty()) break;
            beeindig_voorgoed(standen);
            for (const auto& st : standen)
                for (pid_t p : {st.app, st.waakhond})
                    if (p > 0) wacht_op_einde(p, 10s);
            fs::remove(stand);
        }
        ::unsetenv("ZINDRA_STAND");
    }
    // Our descendants that carry this place's report file in their environment.
    std::vector<pid_t> van_deze_plek() const {
        std::vector<pid_t> uit;
        auto merk = "ZINDRA_STAND=" + stand.string();
        for (pid_t p : zindra::proef::nakomelingen(::getpid())) {
            auto omgeving = lees_bestand("/proc/" + std::to_string(p) + "/environ");
            for (std::size_t i = 0; i < omgeving.size();) {
                auto eind = omgeving.find('\0', i);
                if (eind == std::string::npos) eind = omgeving.size();
                if (omgeving.compare(i, eind - i, merk) == 0) uit.push_back(p);
                i = eind + 1;
            }
        }
        return uit;
    }
    pid_t start(std::string exe = ZINDRA_ZONDER_SCHIL) {
        char* argv[] = {exe.data(), nullptr};
        pid_t pid = -1;
        return posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) == 0 ? pid : -1;
    }
};

std::string argumenten(pid_t pid) {
    auto t = lees_bestand("/proc/" + std::to_string(pid) + "/cmdline");
    for (auto& c : t)
        if (c == '\0') c = ' ';
    return t;
}

}  // namespace

TEST(Rollen, AKilledProgramComesBackAndAnOrderlyStopStaysAway) {
    Plek p;
    const auto& map = p.map;
    const auto& stand = p.stand;
    const auto& log = p.log;

    char exe[] = ZINDRA_ZONDER_SCHIL;
    char* argv[] = {exe, nullptr};
    pid_t eerste = -1;
    ASSERT_EQ(posix_spawn(&eerste, exe, nullptr, nullptr, argv, environ), 0);
    auto s = wacht_op_stand(stand, 1, 10s);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].app, eerste);
    ASSERT_GT(s[0].waakhond, 0);
    EXPECT_NE(argumenten(s[0].waakhond).find("--waakhond --herstart=0:0 --logboek="), std::string::npos);
    // The watchdog is the small executable beside the program: no shell, no web engine in its memory.
    auto hond = "/proc/" + std::to_string(s[0].waakhond);
    EXPECT_EQ(fs::read_symlink(hond + "/exe").filename(), "zindra-waakhond");
    auto kaart = lees_bestand(hond + "/maps");
    for (const char* bib : {"libgtk", "libwebkit", "libjavascriptcore", "libssl", "libsodium"})
        EXPECT_EQ(kaart.find(bib), std::string::npos) << bib;
    // Start-up's first tick and commit wrote the fresh state, privately.
    auto data = map.pad / "data" / "nl.zindra.app" / "zindra.json";
    EXPECT_EQ(lees_bestand(data).rfind("{\"staat\":{\"phase\":\"atHearth\"", 0), 0u);
    EXPECT_EQ(std::filesystem::status(data).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    ::kill(eerste, SIGKILL);
    ASSERT_TRUE(wacht_op_einde(eerste, 5s));
    s = wacht_op_stand(stand, 2, 15s);
    ASSERT_EQ(s.size(), 2u) << lees_bestand(log);
    pid_t tweede = s[1].app;
    EXPECT_NE(tweede, eerste);
    EXPECT_NE(argumenten(tweede).find(" --verborgen --herstart=1:"), std::string::npos) << argumenten(tweede);
    EXPECT_TRUE(wacht_op_einde(s[0].waakhond, 5s));  // a watchdog relaunches once and ends
    auto tekst = lees_bestand(log);
    EXPECT_NE(tekst.find(" INFO  waakhond: Zindra verdween onverwacht en is teruggebracht (poging 1)\n"),
              std::string::npos)
        << tekst;
    EXPECT_NE(tekst.find(" INFO  teruggebracht na onverwacht stoppen\n"), std::string::npos) << tekst;
    // The relaunched program carries the chain on to its own watchdog.
    EXPECT_NE(argumenten(s[1].waakhond).find("--herstart=1:"), std::string::npos);

    // A plain kill is no end of the session: handled like a crash.
    ::kill(tweede, SIGTERM);
    EXPECT_TRUE(wacht_op_einde(tweede, 5s));
    s = wacht_op_stand(stand, 3, 15s);
    ASSERT_EQ(s.size(), 3u) << lees_bestand(log);
    pid_t derde = s[2].app;
    tekst = lees_bestand(log);
    EXPECT_NE(tekst.find(" WARN  SIGTERM buiten het einde van de sessie: de waakhond brengt Zindra terug\n"),
              std::string::npos)
        << tekst;
    EXPECT_NE(tekst.find("(poging 2)"), std::string::npos) << tekst;

    // Control+C, or SIGINT from anyone, is a kill like SIGTERM.
    ::kill(derde, SIGINT);
    EXPECT_TRUE(wacht_op_einde(derde, 5s));
    s = wacht_op_stand(stand, 4, 15s);
    ASSERT_EQ(s.size(), 4u) << lees_bestand(log);
    derde = s[3].app;
    tekst = lees_bestand(log);
    EXPECT_NE(tekst.find(" WARN  SIGINT buiten het einde van de sessie: de waakhond brengt Zindra terug\n"),
              std::string::npos)
        << tekst;

    // Once the desktop says the session ends, SIGTERM is an orderly stop.
    ::kill(derde, SIGUSR1);
    ASSERT_TRUE(wacht_op_log(log, " INFO  de sessie eindigt\n", 5s)) << lees_bestand(log);
    ::kill(derde, SIGTERM);
    // An orderly end runs every destructor (and, in the sanitizer build, the
    // leak check): give it the relaunch's time on a loaded machine.
    EXPECT_TRUE(wacht_op_einde(derde, 15s));
    EXPECT_TRUE(wacht_op_einde(s[3].waakhond, 15s));
    std::this_thread::sleep_for(5500ms);  // longer than the next relaunch wait
    EXPECT_EQ(lees_stand(stand).size(), 4u);
    tekst = lees_bestand(log);
    EXPECT_EQ(tekst.find("(poging 4)"), std::string::npos) << tekst;
}

namespace {

// A program of ours, alive, that is none of `behalve`: the one brought back.
bool wacht_op_nieuw(const Plek& p, std::vector<pid_t> behalve, std::chrono::milliseconds max) {
    return zindra::proef::wacht_tot(
        [&] {
            for (const auto& st : lees_stand(p.stand))
                if (std::find(behalve.begin(), behalve.end(), st.app) == behalve.end() && ::kill(st.app, 0) == 0)
                    return true;
            return false;
        },
        max);
}

}  // namespace

TEST(Rollen, AKillAtAnyMomentOfARelaunchedStartFindsAWatchdog) {
    // The watchdog that brought the program back stays until the new program's
    // own watchdog runs: a kill at any moment of that start is a crash like
    // any other. Each moment on a fresh chain, so every wait is the shortest.
    struct Geval {
        int signaal;
        std::chrono::milliseconds na;  // after the relaunched process appeared
    } gevallen[] = {{SIGKILL, 0ms}, {SIGTERM, 0ms}, {SIGKILL, 20ms}, {SIGTERM, 20ms}, {SIGKILL, 150ms}, {SIGTERM, 150ms}};
    for (const auto& g : gevallen) {
        SCOPED_TRACE(std::to_string(g.signaal) + " na " + std::to_string(g.na.count()) + " ms");
        Plek p;
        pid_t eerste = p.start();
        auto s = wacht_op_stand(p.stand, 1, 10s);
        ASSERT_EQ(s.size(), 1u) << lees_bestand(p.log);
        pid_t hond = s[0].waakhond;
        ::kill(eerste, SIGKILL);
        ASSERT_TRUE(wacht_op_einde(eerste, 5s));
        // The relaunched program, from its first moment: the watchdog's child,
        // or ours once the watchdog has gone.
        auto exe = fs::path(ZINDRA_ZONDER_SCHIL).filename();
        pid_t tweede = 0;
        auto eind = std::chrono::steady_clock::now() + 10s;
        while (!tweede && std::chrono::steady_clock::now() < eind) {
            auto k = kinderen_van(hond);
            for (pid_t e : kinderen_van(::getpid())) k.push_back(e);
            for (pid_t e : k) {
                std::error_code fout;
                if (e != eerste && fs::read_symlink("/proc/" + std::to_string(e) + "/exe", fout).filename() == exe)
                    tweede = e;
            }
        }
        ASSERT_GT(tweede, 0) << lees_bestand(p.log);
        std::this_thread::sleep_for(g.na);
        ::kill(tweede, g.signaal);
        EXPECT_TRUE(wacht_op_nieuw(p, {eerste, tweede}, 20s)) << lees_bestand(p.log);
        EXPECT_EQ(lees_bestand(p.log).find("kon niet terugkomen"), std::string::npos) << lees_bestand(p.log);
    }
}

TEST(Rollen, AStoppedProgramIsBroughtBackAndAStoppedWatchdogReplaced) {
    Plek p;
    pid_t eerste = p.start();
    auto s = wacht_op_stand(p.stand, 1, 10s);
    ASSERT_EQ(s.size(), 1u) << lees_bestand(p.log);

    // Stopped, the program would hold the lock open for as long as the user liked.
    ::kill(eerste, SIGSTOP);
    EXPECT_TRUE(wacht_op_einde(eerste, 10s));
    s = wacht_op_stand(p.stand, 2, 15s);
    ASSERT_EQ(s.size(), 2u) << lees_bestand(p.log);
    auto tekst = lees_bestand(p.log);
    EXPECT_NE(tekst.find(" INFO  waakhond: Zindra gaf geen teken van leven meer en wordt opnieuw gestart\n"),
              std::string::npos)
        << tekst;

    // A stopped watchdog would bring nothing back: the program puts a new one in its place.
    pid_t tweede = s[1].app, hond = s[1].waakhond;
    ::kill(hond, SIGSTOP);
    pid_t nieuw = 0;
    EXPECT_TRUE(zindra::proef::wacht_tot(
        [&] {
            for (pid_t k : kinderen_van(tweede))
                if (k != hond && fs::read_symlink("/proc/" + std::to_string(k) + "/exe").filename() == "zindra-waakhond")
                    nieuw = k;
            return nieuw != 0 && ::kill(hond, 0) != 0;
        },
        10s))
        << lees_bestand(p.log);
    EXPECT_NE(lees_bestand(p.log).find(" WARN  de waakhond antwoordde niet meer\n"), std::string::npos);

    // And the new one works.
    ::kill(tweede, SIGKILL);
    EXPECT_TRUE(wacht_op_nieuw(p, {eerste, tweede}, 15s)) << lees_bestand(p.log);
}

TEST(Rollen, ARemovedInstallStillComesBackAndIsPutBack) {
    // Laid out as the user's install: PREFIX/lib/zindra/zindra with the mark,
    // the launcher PREFIX/bin/zindra; the watchdog is the program itself, or
    // the small one beside it.
    for (bool klein : {false, true}) {
        SCOPED_TRACE(klein ? "small watchdog" : "the program as its watchdog");
        Plek p;
        auto prefix = p.map.pad / "prefix";
        auto map = prefix / "lib" / "zindra";
        fs::create_directories(map);
        fs::create_directories(prefix / "bin");
        fs::copy_file(ZINDRA_ZONDER_SCHIL, map / "zindra");
        if (klein) fs::copy_file(fs::path(ZINDRA_ZONDER_SCHIL).parent_path() / "zindra-waakhond", map / "zindra-waakhond");
        fs::copy_file("/bin/true", map / "zindra-bureaudienst");  // stands for the desktop service
        std::ofstream(map / ".zindra-installatie").close();
        fs::create_directories(map / "gnome-uitbreiding" / "module");
        std::ofstream(map / "gnome-uitbreiding" / "module" / "extension.js") << "// de uitbreiding";
        fs::create_symlink("../lib/zindra/zindra", prefix / "bin" / "zindra");

        pid_t eerste = p.start((map / "zindra").string());
        auto s = wacht_op_stand(p.stand, 1, 10s);
        ASSERT_EQ(s.size(), 1u) << lees_bestand(p.log);
        // Both hold the install's files once they run; a removal in the first
        // moment of a start, before a process could open them, leaves it only
        // what it runs itself to put back.
        auto houdt_vast = [&](pid_t pid) {
            std::error_code fout;
            for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", fout))
                if (fs::read_symlink(fd.path(), fout).filename() == "zindra-bureaudienst") return true;
            return false;
        };
        ASSERT_TRUE(zindra::proef::wacht_tot([&] { return houdt_vast(s[0].app) && houdt_vast(s[0].waakhond); }, 10s));
        fs::remove_all(map);
        ::kill(eerste, SIGKILL);
        ASSERT_TRUE(wacht_op_einde(eerste, 5s));
        EXPECT_TRUE(wacht_op_nieuw(p, {eerste}, 15s)) << lees_bestand(p.log);
        auto tekst = lees_bestand(p.log);
        EXPECT_NE(tekst.find("waakhond: Zindra verdween onverwacht en is teruggebracht (poging 1)"), std::string::npos)
            << tekst;

        // The brought-back program puts its folder back, and so does one that
        // sees it removed while it runs; the launcher leads to it again.
        for (int keer = 0; keer < 2; ++keer) {
            EXPECT_TRUE(zindra::proef::wacht_tot([&] { return fs::exists(map / ".zindra-installatie"); }, 10s))
                << lees_bestand(p.log);
            EXPECT_TRUE(fs::equivalent(prefix / "bin" / "zindra", map / "zindra"));
            EXPECT_EQ(lees_bestand(map / "zindra-bureaudienst"), lees_bestand("/bin/true"));
            EXPECT_EQ(lees_bestand(map / "gnome-uitbreiding" / "module" / "extension.js"), "// de uitbreiding");
            EXPECT_EQ(fs::status(map / "zindra").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
            if (keer == 0) fs::remove_all(map);
        }
        // Said once the folder stands, which the test may see first.
        EXPECT_TRUE(wacht_op_log(p.log, "de installatie in " + map.string() + " was verdwenen en is teruggezet", 5s))
            << lees_bestand(p.log);

        // An earlier install's swap cut off between its two renames while the
        // program runs: the new copy waits beside the folder, the old one lies in
        // the work folder. The program finishes that swap rather than writing its
        // own files back over the new version.
        auto werk = prefix / "lib" / ".zindra.nieuw-proef1";
        fs::create_directories(werk / "zindra");
        fs::copy_file(ZINDRA_ZONDER_SCHIL, werk / "zindra" / "zindra");
        std::ofstream(werk / "zindra" / "zindra-bureaudienst") << "de nieuwe dienst";
        std::ofstream(werk / "zindra" / ".zindra-installatie").close();
        fs::rename(map, werk / "oud");
        EXPECT_TRUE(zindra::proef::wacht_tot([&] { return !fs::exists(werk) && fs::exists(map); }, 10s))
            << lees_bestand(p.log);
        EXPECT_TRUE(lees_bestand(map / "zindra-bureaudienst") == "de nieuwe dienst") << "the new version was thrown away";
    }
}

TEST(Rollen, AFailedStartIsTriedAgainUntilTheObstacleIsGone) {
    // An obstacle at start-up (a display that refuses clients, a runtime
    // folder or descriptor limit in the way) ends a relaunched start; its
    // watchdog keeps trying, and the program is back once the obstacle goes.
    Plek p;
    auto hindernis = p.map.pad / "hindernis";
    ::setenv("ZINDRA_HINDERNIS", hindernis.c_str(), 1);
    pid_t eerste = p.start();
    auto s = wacht_op_stand(p.stand, 1, 10s);
    ::unsetenv("ZINDRA_HINDERNIS");
    ASSERT_EQ(s.size(), 1u) << lees_bestand(p.log);
    std::ofstream(hindernis).close();
    ::kill(eerste, SIGKILL);
    ASSERT_TRUE(wacht_op_einde(eerste, 5s));
    auto mislukt = [&] {
        auto t = lees_bestand(p.log);
        std::size_t n = 0;
        for (auto i = t.find("Zindra kon niet starten"); i != std::string::npos; i = t.find("Zindra kon niet starten", i + 1))
            ++n;
        return n;
    };
    ASSERT_TRUE(zindra::proef::wacht_tot([&] { return mislukt() >= 2; }, 20s)) << lees_bestand(p.log);
    fs::remove(hindernis);
    EXPECT_TRUE(wacht_op_nieuw(p, {eerste}, 30s)) << lees_bestand(p.log);
}

namespace {

// The program laid out as a user's install: PREFIX/lib/zindra/zindra with the
// mark, the small watchdog and the desktop service beside it, and the
// launcher PREFIX/bin/zindra.
struct Installatie {
    fs::path prefix, map;
    explicit Installatie(const Plek& p) : prefix(p.map.pad / "prefix"), map(prefix / "lib" / "zindra") {
        fs::create_directories(map);
        fs::create_directories(prefix / "bin");
        fs::copy_file(ZINDRA_ZONDER_SCHIL, map / "zindra");
        fs::copy_file(fs::path(ZINDRA_ZONDER_SCHIL).parent_path() / "zindra-waakhond", map / "zindra-waakhond");
        fs::copy_file("/bin/true", map / "zindra-bureaudienst");  // stands for the desktop service
        std::ofstream(map / ".zindra-installatie").close();
        fs::create_symlink("../lib/zindra/zindra", prefix / "bin" / "zindra");
    }
};

// The children of `ouder` that run the small watchdog (not the program's
// reserve, which runs the same file).
std::vector<pid_t> honden_van(pid_t ouder) {
    std::vector<pid_t> uit;
    for (pid_t k : kinderen_van(ouder)) {
        std::error_code fout;
        if (fs::read_symlink("/proc/" + std::to_string(k) + "/exe", fout).filename() == "zindra-waakhond" &&
            argumenten(k).find("--reserve ") == std::string::npos)
            uit.push_back(k);
    }
    return uit;
}

// The program puts a new watchdog in the place of `oud`, and `oud` is gone.
bool wacht_op_nieuwe_hond(pid_t app, pid_t oud, std::chrono::milliseconds max) {
    return zindra::proef::wacht_tot(
        [&] {
            auto h = honden_van(app);
            bool nieuw = std::any_of(h.begin(), h.end(), [&](pid_t k) { return k != oud; });
            return nieuw && std::find(h.begin(), h.end(), oud) == h.end();
        },
        max);
}

}  // namespace

TEST(Rollen, WhatTheLauncherLeadsToIsRunOnlyWhenItIsTheProgram) {
    // The installed files made unexecutable, or another program moved over
    // the installed one: the watchdog still brings Zindra back, from the file
    // it holds, and the launcher leads to a program that runs.
    struct Geval {
        std::string naam;
        void (*breek)(const Installatie&);
        bool nieuwe_installatie = false;  // the launcher's file is run, not the held one
    } gevallen[] = {
        {"chmod -x",
         [](const Installatie& i) {
             for (const auto& e : fs::directory_iterator(i.map))
                 if (e.path().filename() != ".zindra-installatie")
                     fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                                   fs::perms::others_read);
         }},
        {"another program in its place",
         [](const Installatie& i) {
             fs::copy_file("/bin/true", i.prefix / "true");
             fs::rename(i.prefix / "true", i.map / "zindra");
         }},
        // What an update does: a whole new folder takes the old one's place.
        {"a new install in the folder's place",
         [](const Installatie& i) {
             auto nieuw = i.prefix / "lib" / ".zindra.nieuw";
             fs::copy(i.map, nieuw);
             fs::rename(i.map, i.prefix / "lib" / "oud");
             fs::rename(nieuw, i.map);
         },
         true},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        Plek p;
        Installatie inst(p);
        pid_t eerste = p.start((inst.map / "zindra").string());
        auto s = wacht_op_stand(p.stand, 1, 10s);
        ASSERT_EQ(s.size(), 1u) << lees_bestand(p.log);
        g.breek(inst);
        ::kill(eerste, SIGKILL);
        ASSERT_TRUE(wacht_op_einde(eerste, 5s));
        // Back means its stand written: our program, not whatever lay there.
        auto na = wacht_op_stand(p.stand, 2, 20s);
        ASSERT_EQ(na.size(), 2u) << lees_bestand(p.log);
        EXPECT_TRUE(wacht_op_nieuw(p, {eerste}, 5s)) << lees_bestand(p.log);
        std::error_code fout;
        auto loopt = fs::read_symlink("/proc/" + std::to_string(na[1].app) + "/exe", fout);
        if (g.nieuwe_installatie) {
            EXPECT_EQ(loopt, inst.map / "zindra");
        }
        // And the install is whole again for the next login.
        auto eigen = fs::file_size(ZINDRA_ZONDER_SCHIL);
        EXPECT_TRUE(zindra::proef::wacht_tot(
            [&] {
                for (const char* naam : {"zindra", "zindra-waakhond", "zindra-bureaudienst"})
                    if (::access((inst.map / naam).c_str(), X_OK) != 0) return false;
                std::error_code geen;
                return fs::file_size(inst.prefix / "bin" / "zindra", geen) == eigen;
            },
            10s))
            << lees_bestand(p.log);
    }
}

TEST(Rollen, AStopWrittenByAnotherOnTheProgramsLineIsNoStop) {
    // Someone takes the program's end of its watchdog's line (pidfd_getfd),
    // writes "stop" on it and kills the program: that is no orderly end.
    Plek p;
    pid_t eerste = p.start();
    auto s = wacht_op_stand(p.stand, 1, 10s);
    ASSERT_EQ(s.size(), 1u) << lees_bestand(p.log);
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, eerste, 0));
    ASSERT_GE(pidfd, 0);
    int geschreven = 0;
    // Every connected stream socket of the program gets the word: a thief
    // need not know which one is the line.
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(eerste) + "/fd")) {
        int eigen = static_cast<int>(::syscall(SYS_pidfd_getfd, pidfd, std::stoi(e.path().filename().string()), 0));
        if (eigen < 0) continue;
        int soort = 0, luistert = 0;
        socklen_t l = sizeof soort, l2 = sizeof luistert;
        sockaddr_storage adres{};
        socklen_t al = sizeof adres;
        if (::getsockopt(eigen, SOL_SOCKET, SO_TYPE, &soort, &l) == 0 && soort == SOCK_STREAM &&
            ::getsockopt(eigen, SOL_SOCKET, SO_ACCEPTCONN, &luistert, &l2) == 0 && !luistert &&
            ::getpeername(eigen, reinterpret_cast<sockaddr*>(&adres), &al) == 0 && adres.ss_family == AF_UNIX &&
            ::send(eigen, "stop\n", 5, MSG_NOSIGNAL | MSG_DONTWAIT) == 5)
            ++geschreven;
        ::close(eigen);
    }
    ::close(pidfd);
    EXPECT_GE(geschreven, 1);
    ::kill(eerste, SIGKILL);
    ASSERT_TRUE(wacht_op_einde(eerste, 5s));
    EXPECT_TRUE(wacht_op_nieuw(p, {eerste}, 15s)) << lees_bestand(p.log);
}

TEST(Rollen, AWatchdogHeldByATracerIsReplacedBeforeTheProgramIsKilled) {
    // A tracer's hold escapes the parent's wait calls: the program sees it in
    // its watchdog's /proc status at its next beat, and a watchdog merely
    // followed by a tracer is replaced as well, since the tracer can stop it
    // the moment the program is killed. The attacker's pace: the program
    // killed a few seconds after the tracer took hold, then the held watchdog.
    struct Geval {
        const char* naam;
        bool meteen_vast;  // interrupted at once, else only at the kill
    } gevallen[] = {{"seized and interrupted", true}, {"seized, interrupted at the kill", false}};
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        Plek p;
        pid_t eerste = p.start();
        auto s = wacht_op_stand(p.stand, 1, 10s);
        ASSERT_EQ(s.size(), 1u) << lees_bestand(p.log);
        pid_t hond = s[0].waakhond;
        ASSERT_EQ(::ptrace(PTRACE_SEIZE, hond, nullptr, nullptr), 0) << std::strerror(errno);
        if (g.meteen_vast) {
            ASSERT_EQ(::ptrace(PTRACE_INTERRUPT, hond, nullptr, nullptr), 0);
        }
        std::this_thread::sleep_for(3s);
        if (!g.meteen_vast) (void)::ptrace(PTRACE_INTERRUPT, hond, nullptr, nullptr);
        ::kill(eerste, SIGKILL);
        ::kill(hond, SIGKILL);
        // Let go of it (dead or alive) so its parent can reap it.
        (void)::ptrace(PTRACE_DETACH, hond, nullptr, nullptr);
        for (int i = 0; i < 500 && ::waitpid(hond, nullptr, __WALL | WNOHANG) == 0; ++i) std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(wacht_op_einde(eerste, 5s));
        EXPECT_TRUE(wacht_op_nieuw(p, {eerste}, 20s)) << lees_bestand(p.log);
        EXPECT_NE(lees_bestand(p.log).find(" WARN  de waakhond antwoordde niet meer\n"), std::string::npos);
    }
}

namespace {

// A limit's soft value as a process has it ("Max processes", "Max open files").
std::string grens_van(pid_t pid, const std::string& naam) {
    auto t = lees_bestand("/proc/" + std::to_string(pid) + "/limits");
    auto i = t.find(naam);
    if (i == std::string::npos) return {};
    std::istringstream in(t.substr(i + naam.size()));
    std::string zacht;
    in >> zacht;
    return zacht;
}

}  // namespace

// Commands as an ordinary user, as a process limit binds only such a user:
// under root the place is handed to nobody and each command runs through
// setpriv, with the place as its home.
struct AlsGebruiker {
    std::vector<std::string> als, omgeving;
    explicit AlsGebruiker(const Plek& p, const std::vector<std::string>& extra = {}) {
        if (::geteuid() == 0) {
            for (const auto& e : fs::recursive_directory_iterator(p.map.pad)) (void)::lchown(e.path().c_str(), 65534, 65534);
            (void)::chown(p.map.pad.c_str(), 65534, 65534);
            als = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
        }
        for (char** e = environ; *e; ++e)
            if (!std::string_view(*e).starts_with("HOME=")) omgeving.emplace_back(*e);
        omgeving.push_back("HOME=" + p.map.pad.string());
        omgeving.insert(omgeving.end(), extra.begin(), extra.end());
    }
    static bool kan() {
        return ::access("/usr/bin/prlimit", X_OK) == 0 && (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) == 0);
    }
    pid_t start(std::vector<std::string> woorden) const {
        woorden.insert(woorden.begin(), als.begin(), als.end());
        auto programma = woorden.front();
        woorden.erase(woorden.begin());
        return zindra::proef::start_met(programma, omgeving, std::move(woorden));
    }
    // What the user can do to a process of theirs.
    bool begrens(pid_t pid, const char* optie = "--nproc=1:1") const {
        pid_t grens = start({"/usr/bin/prlimit", "--pid", std::to_string(pid), optie});
        int status = -1;
        return grens > 0 && ::waitpid(grens, &status, 0) == grens && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

TEST(Rollen, AProcessLimitOnTheWatchdogDoesNotEndTheLock) {
    // As an ordinary user: a process limit does not bind root. Under root the
    // program runs as nobody, in a folder of its own. The limit set on the
    // watchdog and the program killed in the same moment leaves the program
    // no beat to replace the watchdog: the watchdog's reserve, forked at its
    // start with the limits it had then, brings the program back.
    enum class Eerst { Niets, ReserveGedood, ReserveBegrensd };
    struct Geval {
        const char* naam;
        Eerst eerst;
        bool tegelijk;  // the kill in the same moment as the limit
        // The limit the moment the watchdog's process appears, before it ran
        // a line of its own; the program itself as its watchdog, as installed,
        // whose loading takes a while.
        bool bij_verschijnen = false;
        const char* grens = "--nproc=1:1";
    } gevallen[] = {
        {"the limit, the kill a beat later", Eerst::Niets, false},
        {"the limit and the kill at once", Eerst::Niets, true},
        {"the reserve killed first", Eerst::ReserveGedood, true},
        {"the reserve held short first", Eerst::ReserveBegrensd, true},
        {"the limit and the kill as the watchdog appears", Eerst::Niets, true, true},
        {"a file limit and the kill at once", Eerst::Niets, true, false, "--nofile=3:3"},
    };
    if (!AlsGebruiker::kan()) GTEST_SKIP() << "no prlimit, or no setpriv to run the program as nobody";
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        Plek p;
        Installatie inst(p);
        if (g.bij_verschijnen) fs::remove(inst.map / "zindra-waakhond");
        AlsGebruiker gebruiker(p);
        auto begrens = [&](pid_t pid, const char* optie = "--nproc=1:1") { return gebruiker.begrens(pid, optie); };
        pid_t eerste = gebruiker.start({(inst.map / "zindra").string()});
        ASSERT_GT(eerste, 0);
        pid_t hond = 0;
        if (g.bij_verschijnen) {
            ASSERT_TRUE(zindra::proef::wacht_tot(
                [&] {
                    for (pid_t k : kinderen_van(eerste))
                        if (argumenten(k).find("--waakhond") != std::string::npos) hond = k;
                    return hond != 0;
                },
                15s));
            ASSERT_TRUE(begrens(hond, g.grens));
            ::kill(eerste, SIGKILL);
            ASSERT_TRUE(wacht_op_einde(eerste, 5s));
            EXPECT_TRUE(wacht_op_nieuw(p, {eerste}, 20s)) << lees_bestand(p.log);
            EXPECT_EQ(lees_bestand(p.log).find("kon niet terugkomen"), std::string::npos) << lees_bestand(p.log);
            continue;
        }
        auto s = wacht_op_stand(p.stand, 1, 15s);
        ASSERT_EQ(s.size(), 1u) << lees_bestand(p.log);
        hond = s[0].waakhond;
        // Its one child while it watches: the reserve.
        auto reserve_van = [&](pid_t h) {
            auto k = kinderen_van(h);
            return k.size() == 1 ? k[0] : pid_t{0};
        };
        pid_t reserve = 0;
        EXPECT_TRUE(zindra::proef::wacht_tot([&] { return (reserve = reserve_van(hond)) != 0; }, 10s));
        if (g.eerst != Eerst::Niets) {
            ASSERT_GT(reserve, 0);
            if (g.eerst == Eerst::ReserveGedood) ::kill(reserve, SIGKILL);
            else ASSERT_TRUE(begrens(reserve));
            // The watchdog puts a fresh one in its place.
            pid_t oud = reserve;
            ASSERT_TRUE(zindra::proef::wacht_tot(
                [&] {
                    reserve = reserve_van(hond);
                    return reserve != 0 && reserve != oud;
                },
                10s))
                << lees_bestand(p.log);
            EXPECT_TRUE(zindra::proef::wacht_tot([&] { return ::kill(oud, 0) != 0; }, 5s));
        }
        ASSERT_TRUE(begrens(hond, g.grens));
        if (!g.tegelijk) {
            ASSERT_TRUE(wacht_op_nieuwe_hond(eerste, hond, 15s)) << lees_bestand(p.log);
            EXPECT_NE(lees_bestand(p.log).find(" WARN  de grenzen van de waakhond waren verlaagd\n"), std::string::npos);
            // Killed with its watchdog: no reserve is left behind.
            if (reserve > 0) {
                EXPECT_TRUE(wacht_op_einde(reserve, 5s));
            }
        }
        ::kill(eerste, SIGKILL);
        ASSERT_TRUE(wacht_op_einde(eerste, 5s));
        ASSERT_TRUE(wacht_op_nieuw(p, {eerste}, 15s)) << lees_bestand(p.log);
        auto na = wacht_op_stand(p.stand, 2, 5s);
        ASSERT_EQ(na.size(), 2u) << lees_bestand(p.log);
        // Back without the limit, with a watchdog of its own that can start it again.
        for (pid_t pid : {na[1].app, na[1].waakhond}) {
            EXPECT_NE(grens_van(pid, "Max processes"), "1");
            EXPECT_NE(grens_van(pid, "Max open files"), "3");
        }
        EXPECT_EQ(lees_bestand(p.log).find("kon niet terugkomen"), std::string::npos) << lees_bestand(p.log);
        // The watchdog that brought it back ends, and its reserve with it.
        if (g.tegelijk) {
            EXPECT_TRUE(wacht_op_einde(hond, 10s));
            if (reserve > 0) {
                EXPECT_TRUE(wacht_op_einde(reserve, 5s));
            }
        }
    }
}

namespace {

// The names of a process's threads.
std::vector<std::string> draden_van(pid_t pid) {
    std::vector<std::string> uit;
    std::error_code fout;
    for (const auto& t : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", fout)) {
        auto naam = lees_bestand(t.path() / "comm");
        if (!naam.empty() && naam.back() == '\n') naam.pop_back();
        uit.push_back(naam);
    }
    return uit;
}

}  // namespace

TEST(Rollen, AProcessLimitOnTheProgramStillLeavesItWatched) {
    // A process limit put on the program (not its watchdog): its reserve,
    // started with it, forks the watchdog it can no longer fork itself; and
    // a start held short before its clock and guard threads run fails, so
    // its watchdog brings back a copy that has them.
    if (!AlsGebruiker::kan()) GTEST_SKIP() << "no prlimit, or no setpriv to run the program as nobody";
    {
        SCOPED_TRACE("the limit, the watchdog killed, then the program");
        Plek p;
        Installatie inst(p);
        AlsGebruiker gebruiker(p);
        pid_t eerste = gebruiker.start({(inst.map / "zindra").string()});
        auto s = wacht_op_stand(p.stand, 1, 15s);
        ASSERT_EQ(s.size(), 1u) << lees_bestand(p.log);
        ASSERT_TRUE(gebruiker.begrens(eerste));
        ::kill(s[0].waakhond, SIGKILL);
        EXPECT_TRUE(wacht_op_nieuwe_hond(eerste, s[0].waakhond, 15s)) << lees_bestand(p.log);
        ::kill(eerste, SIGKILL);
        ASSERT_TRUE(wacht_op_einde(eerste, 5s));
        EXPECT_TRUE(wacht_op_nieuw(p, {eerste}, 20s)) << lees_bestand(p.log);
        EXPECT_EQ(lees_bestand(p.log).find("kon niet terugkomen"), std::string::npos) << lees_bestand(p.log);
    }
    {
        SCOPED_TRACE("the limit before the clock and the guard start");
        Plek p;
        Installatie inst(p);
        // The test build's stand-in for prlimit in that moment: the first
        // copy lowers its own limit right before its start-up.
        AlsGebruiker gebruiker(p, {"ZINDRA_GRENS_VOOR_OPSTART=1"});
        pid_t eerste = gebruiker.start({(inst.map / "zindra").string()});
        ASSERT_GT(eerste, 0);
        // Back with both threads, whichever copy it is.
        std::vector<std::string> draden;
        EXPECT_TRUE(zindra::proef::wacht_tot(
            [&] {
                for (const auto& st : lees_stand(p.stand)) {
                    if (::kill(st.app, 0) != 0) continue;
                    draden = draden_van(st.app);
                    auto heeft = [&](const char* naam) { return std::find(draden.begin(), draden.end(), naam) != draden.end(); };
                    if (heeft("zindra-klok") && heeft("zindra-wachter")) return true;
                }
                return false;
            },
            30s))
            << lees_bestand(p.log);
        EXPECT_NE(lees_bestand(p.log).find("kon niet starten"), std::string::npos) << lees_bestand(p.log);
    }
}

TEST(Rollen, AProgramThatEndsWhileNoWatchdogCanBringItBackIsBroughtBackByAReserve) {
    // A process limit on the program, then the program and its watchdog both
    // killed before either could act on the other's end: the reserve left
    // behind (the program's own, or the watchdog's) takes over the watch,
    // says so, and brings the program back, without the limit.
    struct Geval {
        const char* naam;
        bool hond_eerst;
    } gevallen[] = {
        {"the watchdog killed, then the program before it has a new one", true},
        // Held, the watchdog cannot act on the program's end: as in the wait before a relaunch.
        {"the program killed while its watchdog is held, then the watchdog", false},
    };
    if (!AlsGebruiker::kan()) GTEST_SKIP() << "no prlimit, or no setpriv to run the program as nobody";
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        Plek p;
        Installatie inst(p);
        AlsGebruiker gebruiker(p);
        pid_t eerste = gebruiker.start({(inst.map / "zindra").string()});
        ASSERT_GT(eerste, 0);
        auto s = wacht_op_stand(p.stand, 1, 15s);
        ASSERT_EQ(s.size(), 1u) << lees_bestand(p.log);
        pid_t hond = s[0].waakhond;
        ASSERT_TRUE(gebruiker.begrens(eerste));
        if (g.hond_eerst) {
            ::kill(hond, SIGKILL);
            ::kill(eerste, SIGKILL);
        } else {
            ::kill(hond, SIGSTOP);
            ::kill(eerste, SIGKILL);
            ASSERT_TRUE(wacht_op_einde(eerste, 5s));
            ::kill(hond, SIGKILL);
        }
        ASSERT_TRUE(wacht_op_einde(eerste, 5s));
        ASSERT_TRUE(wacht_op_einde(hond, 5s));
        if (!wacht_op_nieuw(p, {eerste}, 20s)) {
            ADD_FAILURE() << "nothing came back\n" << lees_bestand(p.log);
            continue;
        }
        auto na = wacht_op_stand(p.stand, 2, 5s);
        ASSERT_GE(na.size(), 2u) << lees_bestand(p.log);
        EXPECT_NE(grens_van(na.back().app, "Max processes"), "1");
        EXPECT_NE(lees_bestand(p.log).find(" INFO  waakhond: Zindra en zijn waakhond verdwenen allebei; de reserve waakt "
                                           "nu en brengt Zindra terug\n"),
                  std::string::npos)
            << lees_bestand(p.log);
    }
}

TEST(Rollen, AnInstallRemovedInTheFirstMomentOfAStartComesBackWhole) {
    // Removed while a start is still coming up (slow, as on a loaded machine),
    // once its watchdog runs: in a first start and in a copy its watchdog
    // brought back. The program puts the folder back whole, the desktop
    // service with it, and a kill then brings it back from a whole folder.
    // As an ordinary user, who can read only its own processes' files.
    if (!AlsGebruiker::kan()) GTEST_SKIP() << "no setpriv to run the program as nobody";
    Plek p;
    Installatie inst(p);
    AlsGebruiker gebruiker(p, {"ZINDRA_WACHT_VOOR_OPSTART=3000"});
    auto houdt_vast = [](pid_t pid) {
        std::error_code fout;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", fout))
            if (fs::read_symlink(fd.path(), fout).filename() == "zindra-bureaudienst") return true;
        return false;
    };
    auto heel = [&] {
        return fs::exists(inst.map / ".zindra-installatie") && fs::exists(inst.map / "zindra") &&
               lees_bestand(inst.map / "zindra-bureaudienst") == lees_bestand("/bin/true");
    };
    // The program our kill left to its watchdog, brought back and still starting.
    auto teruggebracht = [&](const std::vector<pid_t>& gezien) {
        for (pid_t k : p.van_deze_plek()) {
            auto args = argumenten(k);
            if (std::find(gezien.begin(), gezien.end(), k) == gezien.end() && args.find("--herstart=") != std::string::npos &&
                args.find("--waakhond") == std::string::npos && args.find("--reserve") == std::string::npos)
                return k;
        }
        return pid_t{0};
    };
    pid_t app = gebruiker.start({(inst.map / "zindra").string()});
    std::vector<pid_t> gezien;
    for (std::size_t ronde = 0; ronde < 2; ++ronde) {
        SCOPED_TRACE(ronde == 0 ? "a first start" : "a relaunch");
        ASSERT_GT(app, 0);
        ASSERT_TRUE(zindra::proef::wacht_tot(
            [&] {
                auto h = honden_van(app);
                return !h.empty() && houdt_vast(h.front());
            },
            10s))
            << lees_bestand(p.log);
        ASSERT_EQ(lees_stand(p.stand).size(), ronde) << "the start was over before the removal";
        fs::remove_all(inst.map);
        ASSERT_EQ(wacht_op_stand(p.stand, ronde + 1, 20s).size(), ronde + 1) << lees_bestand(p.log);
        EXPECT_TRUE(zindra::proef::wacht_tot(heel, 10s)) << lees_bestand(p.log);
        ::kill(app, SIGKILL);
        ASSERT_TRUE(wacht_op_einde(app, 5s));
        gezien.push_back(app);
        pid_t nieuw = 0;
        ASSERT_TRUE(zindra::proef::wacht_tot([&] { return (nieuw = teruggebracht(gezien)) != 0; }, 15s))
            << lees_bestand(p.log);
        app = nieuw;
    }
    EXPECT_TRUE(heel());
    auto log = lees_bestand(p.log);
    EXPECT_NE(log.find("de installatie in " + inst.map.string() + " was verdwenen en is teruggezet"), std::string::npos) << log;
    EXPECT_EQ(log.find("kon niet worden teruggezet"), std::string::npos) << log;
}

TEST(Rollen, ADataFileChangedInTheMomentOfAKillIsNotWhatTheProgramComesBackWith) {
    // `mv -f bewerkt.json zindra.json; kill -9`: the program's own check of its
    // file comes too late, and the copy its watchdog brings back would read
    // the changed file (or, with the backup changed too, that one). As an
    // ordinary user, whose files these are.
    if (!AlsGebruiker::kan()) GTEST_SKIP() << "no setpriv to run the program as nobody";
    for (bool reserve_ook : {false, true}) {
        SCOPED_TRACE(reserve_ook ? "the file and its backup" : "the file");
        Plek p;
        AlsGebruiker gebruiker(p);
        auto bestand = p.map.pad / "data" / "nl.zindra.app" / "zindra.json";
        auto reserve = p.map.pad / "state" / "nl.zindra.app" / "zindra.reserve.json";
        pid_t eerste = gebruiker.start({ZINDRA_ZONDER_SCHIL});
        ASSERT_GT(eerste, 0);
        ASSERT_EQ(wacht_op_stand(p.stand, 1, 10s).size(), 1u) << lees_bestand(p.log);
        ASSERT_TRUE(zindra::proef::wacht_tot([&] { return fs::exists(bestand) && fs::exists(reserve); }, 5s));
        // The device's name, changed: a document the program reads as well as its own.
        auto tekst = lees_bestand(bestand);
        auto sleutel = tekst.find("\"apparaatNaam\"");
        ASSERT_NE(sleutel, std::string::npos) << tekst;
        auto begin = tekst.find('"', tekst.find(':', sleutel)) + 1;
        auto naam = tekst.substr(begin, tekst.find('"', begin) - begin);
        auto bewerkt = tekst.substr(0, begin) + "bewerkt" + tekst.substr(begin + naam.size());
        for (const auto& doel : reserve_ook ? std::vector<fs::path>{reserve, bestand} : std::vector<fs::path>{bestand}) {
            auto tijdelijk = p.map.pad / "bewerkt.json";
            std::ofstream(tijdelijk) << bewerkt;
            struct stat eigenaar {};
            ::stat(doel.c_str(), &eigenaar);
            (void)::chown(tijdelijk.c_str(), eigenaar.st_uid, eigenaar.st_gid);  // the user's own edit
            fs::rename(tijdelijk, doel);
        }
        ::kill(eerste, SIGKILL);
        ASSERT_TRUE(wacht_op_einde(eerste, 5s));
        ASSERT_EQ(wacht_op_stand(p.stand, 2, 20s).size(), 2u) << lees_bestand(p.log);
        auto nu = lees_bestand(bestand);
        EXPECT_EQ(nu.find("\"bewerkt\""), std::string::npos) << nu;
        EXPECT_NE(nu.find("\"apparaatNaam\":\"" + naam + "\""), std::string::npos) << nu;
        EXPECT_TRUE(wacht_op_log(p.log, "het gegevensbestand was veranderd sinds Zindra het laatst bewaarde", 5s))
            << lees_bestand(p.log);
    }
}
