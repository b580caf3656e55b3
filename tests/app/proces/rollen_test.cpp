// The program in its three roles: killed (SIGKILL, or a SIGTERM outside the
// end of the session), it is brought back by its watchdog; stopped in order,
// it stays away. The windows are left out (the zindra-zonder-schil build of
// the program) so only the processes are under test.
#include "tests/app/hulp/tijdelijk.hpp"
#include "tests/app/hulp/wachten.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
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

    // Once the desktop says the session ends, SIGTERM is an orderly stop.
    ::kill(derde, SIGUSR1);
    ASSERT_TRUE(wacht_op_log(log, " INFO  de sessie eindigt\n", 5s)) << lees_bestand(log);
    ::kill(derde, SIGTERM);
    // An orderly end runs every destructor (and, in the sanitizer build, the
    // leak check): give it the relaunch's time on a loaded machine.
    EXPECT_TRUE(wacht_op_einde(derde, 15s));
    EXPECT_TRUE(wacht_op_einde(s[2].waakhond, 15s));
    std::this_thread::sleep_for(2500ms);  // longer than the next relaunch wait
    EXPECT_EQ(lees_stand(stand).size(), 3u);
    tekst = lees_bestand(log);
    EXPECT_EQ(tekst.find("(poging 3)"), std::string::npos) << tekst;

    for (const auto& st : lees_stand(stand))
        for (pid_t p : {st.app, st.waakhond}) {
            ::kill(p, SIGKILL);
            ::waitpid(p, nullptr, WNOHANG);
        }
    ::unsetenv("ZINDRA_STAND");
}
