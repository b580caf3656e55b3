// The program in its three roles: killed (SIGKILL, or a SIGTERM outside the
// end of the session), it is brought back by its watchdog; stopped in order,
// it stays away. The windows are left out (the zindra-zonder-schil build of
// the program) so only the processes are under test.
#include "tests/app/hulp/tijdelijk.hpp"
#include "tests/app/hulp/wachten.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/prctl.h>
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

// The processes whose parent is `ouder`.
std::vector<pid_t> kinderen_van(pid_t ouder) {
    std::vector<pid_t> uit;
    for (const auto& e : fs::directory_iterator("/proc")) {
        auto naam = e.path().filename().string();
        if (naam.empty() || !std::isdigit(static_cast<unsigned char>(naam[0]))) continue;
        auto stat = lees_bestand(e.path() / "stat");
        auto haak = stat.rfind(") ");
        if (haak == std::string::npos) continue;
        std::istringstream in(stat.substr(haak + 2));
        char toestand;
        pid_t p = 0;
        if (in >> toestand >> p && p == ouder) uit.push_back(std::stoi(naam));
    }
    return uit;
}

// Ends a program and its watchdog for good: both stopped first, so neither
// can act on the other's end.
void beeindig_voorgoed(const std::vector<Stand>& standen) {
    std::vector<pid_t> alle;
    for (const auto& st : standen)
        for (pid_t p : {st.app, st.waakhond}) {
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
        beeindig_voorgoed(lees_stand(stand));
        ::unsetenv("ZINDRA_STAND");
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
    // Orphans (the relaunched program, whose watchdog parent ends) come to us.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    TijdelijkeMap map;
    auto stand = map.pad / "stand";
    ::setenv("XDG_DATA_HOME", (map.pad / "data").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (map.pad / "state").c_str(), 1);  // the data file's backup
    ::setenv("ZINDRA_STAND", stand.c_str(), 1);
    auto log = map.pad / "data" / "nl.zindra.app" / "zindra.log";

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

    for (const auto& st : lees_stand(stand))
        for (pid_t p : {st.app, st.waakhond}) {
            ::kill(p, SIGKILL);
            ::waitpid(p, nullptr, WNOHANG);
        }
    ::unsetenv("ZINDRA_STAND");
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
    // the launcher PREFIX/bin/zindra, and no small watchdog beside it.
    Plek p;
    auto prefix = p.map.pad / "prefix";
    auto map = prefix / "lib" / "zindra";
    fs::create_directories(map);
    fs::create_directories(prefix / "bin");
    fs::copy_file(ZINDRA_ZONDER_SCHIL, map / "zindra");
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
    EXPECT_NE(lees_bestand(p.log).find("de installatie in " + map.string() + " was verdwenen en is teruggezet"),
              std::string::npos);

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
