#include "tests/steun/log_opname.hpp"
#include "app/basis/log.hpp"
#include "app/proces/waakhond.hpp"

#include "tests/app/hulp/tijdelijk.hpp"
#include "tests/steun/processen.hpp"
#include "tests/app/hulp/wachten.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace zindra::app;
using namespace zindra::app::proces;
using zindra::proef::lees_bestand;
using zindra::proef::TijdelijkeMap;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Args = std::vector<std::string>;

namespace {


// A pipe that already holds the input and is closed for writing.
int pijp_met(const std::string& invoer) {
    int p[2];
    EXPECT_EQ(::pipe(p), 0);
    EXPECT_EQ(::write(p[1], invoer.data(), invoer.size()), static_cast<ssize_t>(invoer.size()));
    ::close(p[1]);
    return p[0];
}

struct NepWereld {
    std::int64_t nu = 1'700'000'000'000;
    std::vector<std::chrono::milliseconds> slapen;
    std::vector<std::pair<Args, Opkomst>> herstarts;
    int mislukkingen = 0;  // the first this many relaunches fail
    int vroeg_weg = 0;     // then this many relaunched programs end before their own watchdog runs
    std::atomic<bool> gestopt{false};  // the watched program is stopped
    int gedood = 0;
    RolOmgeving omgeving() {
        RolOmgeving o;
        o.nu = [this] { return nu; };
        o.slaap = [this](std::chrono::milliseconds d) { slapen.push_back(d); };
        o.herstart = [this](std::span<const std::string> a, Opkomst z) -> std::expected<bool, std::string> {
            herstarts.emplace_back(Args(a.begin(), a.end()), z);
            if (mislukkingen > 0) {
                --mislukkingen;
                return std::unexpected("geen toegang");
            }
            if (vroeg_weg > 0) {
                --vroeg_weg;
                return false;
            }
            return true;
        };
        o.app_gestopt = [this] { return gestopt.load(); };
        o.dood_app = [this] { ++gedood; };
        return o;
    }
};

// Polls for a report of the stand-in child; the child writes it atomically.
std::string wacht_op_verslag(const fs::path& basis, pid_t pid) {
    auto pad = basis.string() + "." + std::to_string(pid);
    for (int i = 0; i < 500 && !fs::exists(pad); ++i) std::this_thread::sleep_for(10ms);
    return zindra::proef::lees_bestand(pad);
}

}  // namespace

TEST(Herstart, WaitTableAndAttemptNumbers) {
    std::pair<std::uint32_t, std::int64_t> wachten[] = {{0, 500},  {1, 500},   {2, 2000},  {3, 5000},
                                                         {4, 15000}, {5, 30000}, {6, 60000}, {4294967295u, 60000}};
    for (auto [n, ms] : wachten) EXPECT_EQ(herstart_wachttijd(n).count(), ms) << n;

    const std::int64_t nu = 1'700'000'000'000;
    struct Geval {
        Herstart vorige;
        std::uint32_t poging;
    } gevallen[] = {
        {{0, 0}, 1},
        {{nu, 0}, 1},                          // teller 0: 1 whatever tijd says
        {{nu - 600000, 5}, 6},                 // exactly ten minutes: still in a row
        {{nu - 600001, 5}, 1},                 // a quiet period starts over
        {{nu, 4294967295u}, 4294967295u},      // held at the top
        {{nu + 5000, 2}, 3},                   // a clock that went back does not reset
        {{INT64_MIN, 3}, 1},                   // no wrap on extreme values
        {{INT64_MAX, 3}, 4},
    };
    for (const auto& g : gevallen) EXPECT_EQ(volgende_poging(g.vorige, nu), g.poging) << g.vorige.teller;
}

TEST(LeesLaatsteRegel, OnlyTheLastLineCountsTrimmed) {
    struct Geval {
        std::string invoer, regel;
    } gevallen[] = {
        {"stop\n", "stop"},
        {"stop", "stop"},
        {"  stop \r\n", "stop"},
        {"ok\nstop\n", "stop"},
        {"stop\nok\n", "ok"},
        {"stop\n\n", ""},
        {"", ""},
        {"STOP\n", "STOP"},
        {"ga\r\n", "ga"},
        {"stop\n\xff\xfe\nga\n", "stop"},  // an invalid line ends the reading
        {"\xff\n", ""},
    };
    for (const auto& g : gevallen) {
        int fd = pijp_met(g.invoer);
        EXPECT_EQ(lees_laatste_regel(fd), g.regel) << g.invoer;
        ::close(fd);
    }
    EXPECT_EQ(lees_laatste_regel(-1), "");  // a closed descriptor is end of input
}

TEST(WaakhondRol, RelaunchesUnlessTheLastLineIsStopWithTheSecretItGotFirst) {
    // Whoever takes the program's end of the line can write "stop"; only the
    // secret the watchdog read first, before anyone could take it, proves it.
    struct Geval {
        std::string invoer;
        bool herstart;
    } gevallen[] = {
        {"geheim g1\nstop g1\n", false},
        {"geheim g1\n stop g1 ", false},
        {"geheim g1\nleeft\nstop g1\n", false},
        {"geheim g1\nstop g1\nok\n", true},
        {"", true},
        {"geheim g1\nSTOP g1\n", true},
        {"stop\n", true},                     // no secret: what a thief writes
        {"geheim g1\nstop\n", true},         // the proof left out
        {"geheim g1\nstop g2\n", true},      // a wrong one
        {"leeft\ngeheim g2\nstop g2\n", true},  // a secret only counts first
        {"geheim \nstop \n", true},          // an empty one is none
    };
    for (const auto& g : gevallen) {
        TijdelijkeMap map;
        NepWereld w;
        int fd = pijp_met(g.invoer);
        Args args{"zindra", "--waakhond", "--herstart=0:0", "--logboek=" + map.pad.string()};
        EXPECT_EQ(waakhond_rol(args, fd, w.omgeving()), 0);
        ::close(fd);
        ASSERT_EQ(w.herstarts.size(), g.herstart ? 1u : 0u) << g.invoer;
        auto log = zindra::proef::lees_bestand(map.pad / "zindra.log");
        if (!g.herstart) {
            EXPECT_EQ(log, "");
            continue;
        }
        EXPECT_EQ(w.herstarts[0].first, (Args{"--verborgen", "--herstart=1:1700000000000"}));
        EXPECT_EQ(w.herstarts[0].second, Opkomst::Verborgen);
        EXPECT_EQ(w.slapen, (std::vector<std::chrono::milliseconds>{500ms}));
        EXPECT_TRUE(log.ends_with(" INFO  waakhond: Zindra verdween onverwacht en is teruggebracht (poging 1)\n"))
            << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);  // one line, the logger's own shape
        EXPECT_EQ(log.find(" INFO  waakhond:"), 19u);
    }
}

TEST(WaakhondRol, WithoutADisplayItSaysSoAndBringsNothingBack) {
    TijdelijkeMap map;
    NepWereld w;
    auto o = w.omgeving();
    o.geen_scherm = [] { return std::optional<std::string>("het beeldscherm :7 is weg"); };
    int fd = pijp_met("");
    EXPECT_EQ(waakhond_rol(Args{"zindra", "--waakhond", "--logboek=" + map.pad.string()}, fd, o), 0);
    ::close(fd);
    EXPECT_TRUE(w.herstarts.empty());
    auto log = zindra::proef::lees_bestand(map.pad / "zindra.log");
    EXPECT_TRUE(log.ends_with(" INFO  waakhond: Zindra verdween, maar het beeldscherm :7 is weg; Zindra komt niet terug\n"))
        << log;
}

TEST(GeenBeeldscherm, AnXDisplayCountsWhileItsServerAnswers) {
    // An X server's socket for a display number nobody uses, as the server makes it.
    std::string nummer = std::to_string(700 + ::getpid() % 200);
    std::string pad = "/tmp/.X11-unix/X" + nummer;
    zindra::proef::Omgevingswaarde wayland{"WAYLAND_DISPLAY", nullptr};
    {
        zindra::proef::Omgevingswaarde scherm{"DISPLAY", nullptr};
        EXPECT_EQ(geen_beeldscherm(), std::nullopt) << "a copy without a display was started so";
    }
    zindra::proef::Omgevingswaarde scherm{"DISPLAY", (":" + nummer + ".0").c_str()};
    EXPECT_EQ(geen_beeldscherm(), "het beeldscherm :" + nummer + ".0 is weg");
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un adres{};
    adres.sun_family = AF_UNIX;
    std::memcpy(adres.sun_path + 1, pad.data(), pad.size());  // abstract, as on Linux
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&adres),
                     static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + pad.size())), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    EXPECT_EQ(geen_beeldscherm(), std::nullopt);
    ::close(fd);
    EXPECT_NE(geen_beeldscherm(), std::nullopt) << "the server was stopped";
    zindra::proef::Omgevingswaarde ver{"DISPLAY", "elders.example:0"};
    EXPECT_EQ(geen_beeldscherm(), std::nullopt) << "a display over the network is not judged";
}

TEST(WaakhondRol, RepeatedVanishingWaitsLongerAndSaysSo) {
    for (std::uint32_t teller : {2u, 3u, 5u}) {
        TijdelijkeMap map;
        NepWereld w;
        w.mislukkingen = teller == 5 ? 1 : 0;
        int fd = pijp_met("");
        Args args{"zindra", "--logboek=" + map.pad.string(), "--waakhond",
                  herstart_optie({w.nu - 1000, teller})};
        waakhond_rol(args, fd, w.omgeving());
        ::close(fd);
        std::uint32_t n = teller + 1;
        // A relaunch that failed is tried again after the next wait.
        ASSERT_EQ(w.slapen.size(), teller == 5 ? 2u : 1u);
        EXPECT_EQ(w.slapen[0], herstart_wachttijd(n));
        EXPECT_EQ(w.herstarts.at(0).first[1], "--herstart=" + std::to_string(n) + ":1700000000000");
        auto log = zindra::proef::lees_bestand(map.pad / "zindra.log");
        bool waarschuwt = log.find("keer kort na elkaar; even wachten voor de volgende poging") != std::string::npos;
        EXPECT_EQ(waarschuwt, n >= 4) << n;
        if (teller == 5) {
            EXPECT_NE(log.find("waakhond: Zindra verdween 6 keer kort na elkaar"), std::string::npos);
            EXPECT_NE(log.find("waakhond: Zindra verdween onverwacht en kon niet terugkomen: geen toegang\n"),
                      std::string::npos);
            EXPECT_EQ(w.herstarts.at(1).first[1], "--herstart=7:1700000000000");
            EXPECT_NE(log.find("(poging 7)"), std::string::npos) << log;
        }
    }
}

TEST(WaakhondRol, AProgramThatEndsBeforeItsOwnWatchdogRunsIsBroughtBackAgain) {
    // Killed again at once after a relaunch, before it could start a watchdog
    // of its own: this watchdog is still the only one, so it does not go.
    TijdelijkeMap map;
    NepWereld w;
    w.vroeg_weg = 2;
    int fd = pijp_met("");
    waakhond_rol(Args{"zindra", "--waakhond", "--logboek=" + map.pad.string()}, fd, w.omgeving());
    ::close(fd);
    ASSERT_EQ(w.herstarts.size(), 3u);
    EXPECT_EQ(w.slapen, (std::vector<std::chrono::milliseconds>{500ms, 2000ms, 5000ms}));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(w.herstarts[n - 1].first[1], "--herstart=" + std::to_string(n) + ":1700000000000");
    EXPECT_NE(zindra::proef::lees_bestand(map.pad / "zindra.log").find("(poging 3)\n"), std::string::npos);
}

TEST(WaakhondRol, AnswersTheBeatAndBringsBackAStoppedProgram) {
    struct Geval {
        std::string naam;
        bool klopt;      // the program beat at least once
        bool gestopt;    // then it was stopped
        bool stil;       // or fell silent past the limit
        bool gedood;
    } gevallen[] = {
        {"stopped", true, true, false, true},
        {"silent", true, false, true, true},
        {"never beat", false, true, true, false},  // a parent that never beat is not ours to judge
    };
    // The role on a thread of its own, over a line whose far end the test
    // holds. However the case ends, a failed ASSERT included, the line is
    // closed first, so the role ends and is waited for: the test then ends at
    // once with its message instead of hanging or aborting.
    struct HondOpLijn {
        int lijn[2] = {-1, -1};
        std::thread draad;
        ~HondOpLijn() {
            if (draad.joinable()) {
                ::shutdown(lijn[0], SHUT_RDWR);
                draad.join();
            }
            for (int fd : lijn)
                if (fd >= 0) ::close(fd);
        }
    };
    for (const auto& g : gevallen) {
        TijdelijkeMap map;
        NepWereld w;
        auto omg = w.omgeving();
        omg.stil_na = 1500ms;
        HondOpLijn h;  // after all the role uses, so it ends before they go
        auto& lijn = h.lijn;
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, lijn), 0);
        // A role that never answers fails the read below instead of blocking it.
        timeval geduld{10, 0};
        ASSERT_EQ(::setsockopt(lijn[0], SOL_SOCKET, SO_RCVTIMEO, &geduld, sizeof geduld), 0);
        h.draad = std::thread([&] {
            waakhond_rol(Args{"zindra", "--waakhond", "--logboek=" + map.pad.string()}, lijn[1], omg);
        });
        if (g.klopt) {
            ASSERT_EQ(::write(lijn[0], "leeft\n", 6), 6);
            char antwoord[16] = {};
            ASSERT_EQ(::read(lijn[0], antwoord, sizeof antwoord), 6) << g.naam;
            EXPECT_STREQ(antwoord, "leeft\n");
        }
        w.gestopt = g.gestopt;
        // Judged within a second or two; without a beat it waits for the line to close.
        if (!g.klopt) {
            std::this_thread::sleep_for(2500ms);
            EXPECT_TRUE(w.herstarts.empty()) << g.naam;
            ::shutdown(lijn[0], SHUT_RDWR);
        }
        h.draad.join();
        EXPECT_EQ(w.gedood, g.gedood ? 1 : 0) << g.naam;
        EXPECT_EQ(w.herstarts.size(), 1u) << g.naam;
        auto log = zindra::proef::lees_bestand(map.pad / "zindra.log");
        EXPECT_EQ(log.find("waakhond: Zindra gaf geen teken van leven meer en wordt opnieuw gestart") != std::string::npos,
                  g.gedood)
            << log;
    }
}

TEST(WaakhondRol, WithoutLogFolderNothingIsWritten) {
    NepWereld w;
    int fd = pijp_met("");
    EXPECT_EQ(waakhond_rol(Args{"zindra", "--waakhond"}, fd, w.omgeving()), 0);
    ::close(fd);
    EXPECT_EQ(w.herstarts.size(), 1u);
}

TEST(AflossingRol, StartsTheNewVersionOnlyAfterGaTryingFiveTimes) {
    struct Geval {
        std::string invoer;
        bool zichtbaar;
        int mislukkingen;
        std::size_t herstarts;
    } gevallen[] = {
        {"ga\n", false, 0, 1}, {"ga\nstop\n", false, 0, 0}, {"", false, 0, 0},
        {"ga", true, 2, 3},    {"ga\n", false, 9, 5},
    };
    for (const auto& g : gevallen) {
        TijdelijkeMap map;
        NepWereld w;
        w.mislukkingen = g.mislukkingen;
        int fd = pijp_met(g.invoer);
        Args args{"zindra", "--aflossing", "--logboek=" + map.pad.string()};
        if (g.zichtbaar) args.push_back("--zichtbaar");
        EXPECT_EQ(aflossing_rol(args, fd, w.omgeving()), 0);
        ::close(fd);
        ASSERT_EQ(w.herstarts.size(), g.herstarts) << g.invoer;
        auto log = zindra::proef::lees_bestand(map.pad / "zindra.log");
        if (g.herstarts == 0) {
            EXPECT_EQ(log, "");
            continue;
        }
        EXPECT_EQ(w.herstarts[0].first, g.zichtbaar ? Args{} : Args{"--verborgen"});
        EXPECT_EQ(w.herstarts[0].second, g.zichtbaar ? Opkomst::Zichtbaar : Opkomst::Verborgen);
        for (std::size_t k = 0; k < w.slapen.size(); ++k) EXPECT_EQ(w.slapen[k], herstart_wachttijd(static_cast<std::uint32_t>(k + 1)));
        bool gelukt = g.mislukkingen < 5;
        EXPECT_EQ(log.find("aflossing: Zindra is bijgewerkt en opnieuw gestart") != std::string::npos, gelukt);
        for (int k = 1; k <= std::min(g.mislukkingen, 5); ++k)
            EXPECT_NE(log.find(basis::vul("de nieuwe versie wilde niet starten (poging {}): geen toegang", k)),
                      std::string::npos);
        EXPECT_EQ(log.find("(poging 6)"), std::string::npos);
    }
}

TEST(StartKind, ChildGetsThePipeAndNothingElse) {
    TijdelijkeMap map;
    auto basis = map.pad / "verslag";
    ::setenv("ZINDRA_PROEF_UIT", basis.c_str(), 1);
    // A descriptor that someone forgot to mark close-on-exec must still not reach the child.
    int lek = ::open("/dev/null", O_RDONLY);
    auto kind = basis::start_kind(ZINDRA_PROEFKIND, waakhond_args("/log map", {42, 3}));
    ASSERT_TRUE(kind) << kind.error();
    kind->schrijf_en_sluit("stop");
    auto verslag = wacht_op_verslag(basis, kind->pid());
    ::close(lek);
    EXPECT_NE(verslag.find("arg --waakhond\narg --herstart=3:42\narg --logboek=/log map\n"), std::string::npos)
        << verslag;
    EXPECT_NE(verslag.find("pgrp " + std::to_string(kind->pid()) + "\n"), std::string::npos) << verslag;
    EXPECT_NE(verslag.find("fd 0\nfd 1\nfd 2\n"), std::string::npos) << verslag;
    EXPECT_NE(verslag.find("invoer stop\n|"), std::string::npos) << verslag;
    EXPECT_EQ(verslag.find("fd 3"), std::string::npos) << verslag;
    for (int i = 0; i < 200 && !kind->is_geeindigd(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(kind->is_geeindigd());
    EXPECT_EQ(kind->status(), 0);
    EXPECT_FALSE(basis::start_kind("/bestaat/niet", Args{}));
}

namespace {

// A forked child that stands in for the watchdog: it waits on its line and
// ends with `uitgang` when the line closes. None when it could not be made.
std::optional<basis::Kind> kind_tot_de_lijn_sluit(int uitgang) {
    int lijn[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, lijn) != 0) return std::nullopt;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(lijn[1]);
        char c;
        (void)!::read(lijn[0], &c, 1);  // ends when the line closes
        ::_exit(uitgang);
    }
    ::close(lijn[0]);
    if (pid < 0) {
        ::close(lijn[1]);
        return std::nullopt;
    }
    return basis::Kind(pid, lijn[1]);
}

}  // namespace

TEST(StartKind, TheChildsStandIsAskedWithoutTakingItsStopAway) {
    // A forked child stands in for the watchdog: the question must see a
    // stop every time it is asked (not once), a continued child as running,
    // and an end with its status recorded.
    auto gemaakt = kind_tot_de_lijn_sluit(7);
    ASSERT_TRUE(gemaakt);
    basis::Kind& kind = *gemaakt;
    pid_t pid = kind.pid();
    auto wacht_op = [&](basis::Kind::Stand s) {
        for (int i = 0; i < 500 && kind.stand() != s; ++i) std::this_thread::sleep_for(10ms);
        return kind.stand();
    };
    EXPECT_EQ(kind.stand(), basis::Kind::Stand::Loopt);
    ::kill(pid, SIGSTOP);
    ASSERT_EQ(wacht_op(basis::Kind::Stand::Gestopt), basis::Kind::Stand::Gestopt);
    EXPECT_EQ(kind.stand(), basis::Kind::Stand::Gestopt);
    EXPECT_FALSE(kind.is_geeindigd());  // asking about the end does not take the stop either
    EXPECT_EQ(kind.stand(), basis::Kind::Stand::Gestopt);
    ::kill(pid, SIGCONT);
    EXPECT_EQ(wacht_op(basis::Kind::Stand::Loopt), basis::Kind::Stand::Loopt);
    kind.sluit();
    EXPECT_EQ(wacht_op(basis::Kind::Stand::Geeindigd), basis::Kind::Stand::Geeindigd);
    ASSERT_TRUE(kind.status());
    EXPECT_TRUE(WIFEXITED(*kind.status()) && WEXITSTATUS(*kind.status()) == 7);
    EXPECT_NE(::kill(pid, 0), 0);  // reaped
}

TEST(StartKind, AChildTracedAfterItWasFirstAskedAboutIsSeenHeldAtTheNextQuestion) {
    // Asked once a second for as long as the program runs: a tracer that
    // comes later, a stop by it, its release and the child's end are each
    // seen at the next question, however often it was asked before.
    auto gemaakt = kind_tot_de_lijn_sluit(0);
    ASSERT_TRUE(gemaakt);
    basis::Kind& kind = *gemaakt;
    pid_t pid = kind.pid();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(kind.stand(), basis::Kind::Stand::Loopt);
    ASSERT_EQ(::ptrace(PTRACE_SEIZE, pid, nullptr, nullptr), 0) << std::strerror(errno);
    EXPECT_EQ(kind.stand(), basis::Kind::Stand::Gestopt) << "followed";
    ASSERT_EQ(::ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr), 0);
    int s = 0;
    ASSERT_EQ(::waitpid(pid, &s, __WALL), pid);
    ASSERT_TRUE(WIFSTOPPED(s));
    EXPECT_EQ(kind.stand(), basis::Kind::Stand::Gestopt) << "held";
    EXPECT_EQ(kind.stand(), basis::Kind::Stand::Gestopt) << "held, asked again";
    ASSERT_EQ(::ptrace(PTRACE_DETACH, pid, nullptr, nullptr), 0);
    for (int i = 0; i < 500 && kind.stand() != basis::Kind::Stand::Loopt; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(kind.stand(), basis::Kind::Stand::Loopt) << "let go";
    kind.sluit();
    for (int i = 0; i < 500 && kind.stand() != basis::Kind::Stand::Geeindigd; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(kind.stand(), basis::Kind::Stand::Geeindigd);
    EXPECT_NE(::kill(pid, 0), 0);  // reaped
}

TEST(StartLos, RelaunchIsDetachedAndKeepsOurVariables) {
    TijdelijkeMap map;
    auto basis = map.pad / "verslag";
    ::setenv("ZINDRA_PROEF_UIT", basis.c_str(), 1);
    ::setenv("ZINDRA_PROEF_X", "waarde met spatie", 1);
    ASSERT_TRUE(basis::start_los(ZINDRA_PROEFKIND, Args{"--verborgen", "--herstart=1:5"}));
    std::string verslag;
    for (int i = 0; i < 500 && verslag.empty(); ++i) {
        for (const auto& e : fs::directory_iterator(map.pad))
            if (!e.path().string().ends_with(".tmp")) verslag = zindra::proef::lees_bestand(e.path());
        if (verslag.empty()) std::this_thread::sleep_for(10ms);
    }
    ::unsetenv("ZINDRA_PROEF_X");
    ASSERT_FALSE(verslag.empty());
    auto pid = verslag.substr(4, verslag.find('\n') - 4);
    EXPECT_NE(verslag.find("sid " + pid + "\n"), std::string::npos) << verslag;
    EXPECT_NE(verslag.find("arg --verborgen\narg --herstart=1:5\n"), std::string::npos);
    EXPECT_NE(verslag.find("ZINDRA_PROEF_X waarde met spatie\n"), std::string::npos);
    EXPECT_NE(verslag.find("invoer |"), std::string::npos);
    ::waitpid(std::stoi(pid), nullptr, 0);
    auto fout = basis::start_los("/bestaat/niet", Args{});
    ASSERT_FALSE(fout);
    EXPECT_TRUE(fout.error().starts_with("starten mislukt: ")) << fout.error();
}

TEST(Waakhond, AKilledChildIsReplacedWithTheSameRestartValues) {
    TijdelijkeMap map;
    auto basis = map.pad / "verslag";
    ::setenv("ZINDRA_PROEF_UIT", basis.c_str(), 1);
    std::vector<Herstart> gestart;
    int weigeren = 0;
    auto starter = [&](const fs::path& logmap, Herstart h) -> std::expected<basis::Kind, std::string> {
        gestart.push_back(h);
        if (weigeren > 0) {
            --weigeren;
            return std::unexpected("geen geheugen");
        }
        return basis::start_kind(ZINDRA_PROEFKIND, waakhond_args(logmap, h));
    };
    auto eerste = starter(map.pad, {77, 2});
    ASSERT_TRUE(eerste);
    Waakhond hond(map.pad, {77, 2}, std::move(*eerste), starter);
    hond.bewaak();
    EXPECT_EQ(gestart.size(), 1u);  // still running: nothing happens

    LogOpname opname;
    pid_t oud = *hond.kind_pid();
    ::kill(oud, SIGKILL);
    for (int i = 0; i < 200 && gestart.size() == 1; ++i) {
        hond.bewaak();
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(gestart.size(), 2u);
    EXPECT_EQ(gestart[1], (Herstart{77, 2}));
    EXPECT_NE(*hond.kind_pid(), oud);
    EXPECT_TRUE(opname.bevat("de waakhond was weg en is opnieuw gestart"));

    // A failed restart is logged and tried again at every beat, said once,
    // until one starts (a process limit on the program: without a watchdog
    // its next end would be its last).
    weigeren = 3;
    ::kill(*hond.kind_pid(), SIGKILL);
    for (int i = 0; i < 200 && hond.kind_pid(); ++i) {
        hond.bewaak();
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(hond.kind_pid());
    EXPECT_TRUE(opname.bevat("de waakhond kon niet opnieuw starten: geen geheugen"));
    hond.bewaak();
    hond.bewaak();
    EXPECT_EQ(gestart.size(), 5u);
    EXPECT_FALSE(hond.kind_pid());
    EXPECT_FALSE(opname.bevat("de waakhond kon nog altijd niet starten")) << "the same reason is said once";
    hond.bewaak();
    EXPECT_EQ(gestart.size(), 6u);
    EXPECT_TRUE(hond.kind_pid());
    EXPECT_TRUE(opname.bevat("de waakhond draait weer"));
    EXPECT_EQ(gestart.back(), (Herstart{77, 2}));
    // An orderly stop ends the retries too.
    weigeren = 5;
    ::kill(*hond.kind_pid(), SIGKILL);
    for (int i = 0; i < 200 && hond.kind_pid(); ++i) {
        hond.bewaak();
        std::this_thread::sleep_for(10ms);
    }
    hond.meld_stop();
    auto na_stop = gestart.size();
    hond.bewaak();
    EXPECT_EQ(gestart.size(), na_stop);
}

// Each beat wakes the watchdog: however often the clock looks, a live child
// hears "leeft" once a klop_termijn.
TEST(WaakhondRol, BringsTheProgramBackWithTheDataFileItLastSaved) {
    // The program hands each new text of its data file to its watchdog
    // before writing it; killed, it comes back with that text whatever the
    // file says by then. Both sides on one line.
    struct Geval {
        std::string naam;
        std::optional<std::string> op_schijf;  // none: the file removed
        std::string geheim = "g1";             // the one the saves carry
        bool stop = false;
        bool terug;
    } gevallen[] = {
        {"changed", std::string("{\"bewerkt\":1}"), "g1", false, true},
        {"removed", std::nullopt, "g1", false, true},
        {"the same", std::string("{\"tweede\":2}"), "g1", false, false},
        {"an orderly stop", std::string("{\"bewerkt\":1}"), "g1", true, false},
        {"saves without the secret", std::string("{\"bewerkt\":1}"), "g2", false, false},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        TijdelijkeMap map;
        auto pad = map.pad / "zindra.json";
        int lijn[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, lijn), 0);
        {
            basis::Kind kind(-1, lijn[0]);
            ASSERT_TRUE(kind.schrijf("geheim g1"));
            kind.zet_stopregel("stop g1");
            kind.zet_geheim(g.geheim);
            Waakhond hond(map.pad, {}, std::move(kind), [](const fs::path&, Herstart) -> std::expected<basis::Kind, std::string> {
                return std::unexpected("niet nodig");
            });
            for (auto tekst : {std::vector<std::string_view>{"{\"eerste\":", "1}"}, std::vector<std::string_view>{"{\"tweede\":", "2}"}}) {
                hond.bewaar(pad, tekst);
                std::string heel;
                for (auto d : tekst) heel += d;
                std::ofstream(pad) << heel;
            }
            if (g.op_schijf)
                std::ofstream(pad) << *g.op_schijf;
            else
                fs::remove(pad);
            if (g.stop) hond.meld_stop();
        }
        struct stat voor {};
        ::stat(pad.c_str(), &voor);
        NepWereld w;
        Args args{"zindra", "--waakhond", "--herstart=0:0", "--logboek=" + map.pad.string()};
        EXPECT_EQ(waakhond_rol(args, lijn[1], w.omgeving()), 0);
        ::close(lijn[1]);
        auto log = lees_bestand(map.pad / "zindra.log");
        bool gezegd = log.find("het gegevensbestand was veranderd sinds Zindra het laatst bewaarde") != std::string::npos;
        EXPECT_EQ(gezegd, g.terug) << log;
        if (g.terug) {
            EXPECT_EQ(lees_bestand(pad), "{\"tweede\":2}");
            EXPECT_EQ(fs::status(pad).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_FALSE(fs::exists(map.pad / "zindra.tmp"));
            EXPECT_EQ(w.herstarts.size(), 1u);
        } else {
            struct stat na {};
            ::stat(pad.c_str(), &na);
            EXPECT_EQ(lees_bestand(pad), *g.op_schijf);
            EXPECT_EQ(na.st_ino, voor.st_ino) << "the file was written";
        }
    }
}

TEST(Waakhond, ALiveChildGetsOneBeatATerm) {
    int lijn[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, lijn), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::pause();
        ::_exit(0);
    }
    TijdelijkeMap map;
    int gestart = 0;
    Waakhond hond(map.pad, {}, basis::Kind(pid, lijn[0]), [&](const fs::path&, Herstart) -> std::expected<basis::Kind, std::string> {
        ++gestart;
        return std::unexpected("niet nodig");
    });
    for (int i = 0; i < 5; ++i) hond.bewaak();
    char buf[64] = {};
    EXPECT_EQ(::recv(lijn[1], buf, sizeof buf, MSG_DONTWAIT), 6);
    EXPECT_STREQ(buf, "leeft\n");
    EXPECT_EQ(gestart, 0);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(lijn[1]);
}

TEST(Waakhond, AStoppedChildIsEndedAndReplaced) {
    TijdelijkeMap map;
    ::setenv("ZINDRA_PROEF_UIT", (map.pad / "verslag").c_str(), 1);
    int gestart = 0;
    auto starter = [&](const fs::path& logmap, Herstart h) -> std::expected<basis::Kind, std::string> {
        ++gestart;
        return basis::start_kind(ZINDRA_PROEFKIND, waakhond_args(logmap, h));
    };
    auto eerste = starter(map.pad, {});
    ASSERT_TRUE(eerste);
    Waakhond hond(map.pad, {}, std::move(*eerste), starter);
    pid_t oud = *hond.kind_pid();
    LogOpname opname;
    ::kill(oud, SIGSTOP);
    for (int i = 0; i < 200 && gestart == 1; ++i) {
        hond.bewaak();
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(gestart, 2);
    EXPECT_NE(*hond.kind_pid(), oud);
    EXPECT_TRUE(opname.bevat("de waakhond antwoordde niet meer"));
    EXPECT_NE(::kill(oud, 0), 0);  // ended and reaped: no stopped watchdog is left behind
    pid_t nieuw = *hond.kind_pid();
    ::kill(nieuw, SIGKILL);
    ::waitpid(nieuw, nullptr, 0);
}

// A watchdog held short (prlimit) still has its reserve: it is ended only
// once its replacement stands, so a kill of the program in between still finds
// one of them.
TEST(Waakhond, AWatchdogHeldShortStaysUntilItsReplacementStands) {
    TijdelijkeMap map;
    ::setenv("ZINDRA_PROEF_UIT", (map.pad / "verslag").c_str(), 1);
    auto eerste = basis::start_kind(ZINDRA_PROEFKIND, Args{});
    ASSERT_TRUE(eerste);
    const pid_t oud = eerste->pid();
    std::optional<bool> oud_leefde;
    auto starter = [&](const fs::path& logmap, Herstart h) -> std::expected<basis::Kind, std::string> {
        oud_leefde = zindra::proef::loopt(oud);
        return basis::start_kind(ZINDRA_PROEFKIND, waakhond_args(logmap, h));
    };
    Waakhond hond(map.pad, {}, std::move(*eerste), starter);
    LogOpname opname;
    // Held short only once it waits on its line: a child still loading its
    // libraries would die of the limit itself.
    EXPECT_TRUE(zindra::proef::wacht_tot(
        [&] { return zindra::proef::lees_bestand("/proc/" + std::to_string(oud) + "/wchan").find("_read") != std::string::npos; },
        10s));
    rlimit een{1, 1};
    ASSERT_EQ(::prlimit(oud, RLIMIT_NOFILE, &een, nullptr), 0);
    hond.bewaak();
    ASSERT_TRUE(oud_leefde.has_value());
    EXPECT_TRUE(*oud_leefde);
    EXPECT_TRUE(opname.bevat("de grenzen van de waakhond waren verlaagd"));
    EXPECT_FALSE(zindra::proef::loopt(oud));  // and ended right after
    pid_t nieuw = *hond.kind_pid();
    EXPECT_NE(nieuw, oud);
    ::kill(nieuw, SIGKILL);
    ::waitpid(nieuw, nullptr, 0);
}

TEST(Waakhond, OrderlyExitTellsTheChildToStop) {
    TijdelijkeMap map;
    auto basis = map.pad / "verslag";
    ::setenv("ZINDRA_PROEF_UIT", basis.c_str(), 1);
    auto kind = basis::start_kind(ZINDRA_PROEFKIND, Args{});
    ASSERT_TRUE(kind);
    pid_t pid = kind->pid();
    Waakhond hond(map.pad, {}, std::move(*kind));
    hond.meld_stop();
    EXPECT_FALSE(hond.kind_pid());
    EXPECT_NE(wacht_op_verslag(basis, pid).find("invoer stop\n|"), std::string::npos);
    ::waitpid(pid, nullptr, 0);
    hond.meld_stop();  // a second exit event finds nothing to tell
}

TEST(Grenzen, ReadFromTheLimitsFileSoftLimitFirst) {
    const std::string kop = "Limit                     Soft Limit           Hard Limit           Units     \n";
    struct Geval {
        std::string tekst;
        std::optional<Grenzen> grenzen;
    } gevallen[] = {
        {kop + "Max processes             63304                63304                processes \n"
               "Max open files            1024                 524288               files     \n",
         Grenzen{63304, 1024}},
        {kop + "Max processes             unlimited            unlimited            processes \n"
               "Max open files            3                    3                    files     \n",
         Grenzen{UINT64_MAX, 3}},
        {kop + "Max open files            1024                 524288               files     \n", std::nullopt},
        {kop + "Max processes             veel                 veel                 processes \n"
               "Max open files            1024                 524288               files     \n",
         std::nullopt},
    };
    for (const auto& g : gevallen) EXPECT_EQ(lees_grenzen(g.tekst), g.grenzen) << g.tekst;
    // Our own watchdog, started with our limits, is not lower.
    TijdelijkeMap map;
    ::setenv("ZINDRA_PROEF_UIT", (map.pad / "verslag").c_str(), 1);
    auto kind = basis::start_kind(ZINDRA_PROEFKIND, Args{});
    ASSERT_TRUE(kind);
    EXPECT_FALSE(lager_begrensd(kind->pid()));
    rlimit een{1, 1};
    ASSERT_EQ(::prlimit(kind->pid(), RLIMIT_NOFILE, &een, nullptr), 0);
    EXPECT_TRUE(lager_begrensd(kind->pid()));
    kind->dood();
    // The clock's look at its own child, after the child was asked about
    // (and so read again, not opened anew): a limit lowered later is seen.
    auto eigen = basis::start_kind(ZINDRA_PROEFKIND, Args{});
    ASSERT_TRUE(eigen);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(eigen->stand(), basis::Kind::Stand::Loopt);
        EXPECT_FALSE(lager_begrensd(*eigen));
    }
    ASSERT_EQ(::prlimit(eigen->pid(), RLIMIT_NPROC, &een, nullptr), 0);
    EXPECT_TRUE(lager_begrensd(*eigen));
    eigen->dood();
}
