// The guard's desktop clients in a process of their own: the program's
// clients forward every call to the service and get "no answer" within the
// call's deadline when it hangs, dies or is stopped; the service is then
// killed, reaped and replaced, and the next call works. The service ends when
// the program's end of its socket closes, even with a call hung inside it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/dienstberichten.hpp"
#include "platform/linux/dienstkanaal.hpp"
#include "platform/linux/op_afstand.hpp"

namespace zindra::platform {
namespace {

using namespace std::chrono_literals;
using namespace zindra::platform::linuxos;
using Klok = std::chrono::steady_clock;

// The stand-in's misbehaving process ids (tests/platform/dienst/nepdienst.cpp).
constexpr std::int32_t hangt = 666, sterft = 667, stopt = 668;
// Hiding these makes the stand-in's window system report front changes.
constexpr std::int32_t storm = 669, later = 670;
// Answered, then the service's reading loop hangs in a process that runs on.
constexpr std::int32_t doof = 671;
// Hiding this makes windows appear unfocused and the back end write a log line.
constexpr std::int32_t verschijnt = 672;
// Kills the first service of a channel started with "--merk"; its successors answer.
constexpr std::int32_t sterft_eenmaal = 673;
// What a read may take beyond its deadline (4 s): killing and reaping, on a busy machine.
constexpr auto lees_termijn = 4s;
constexpr auto speling = 1500ms;

bool is_weg(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

bool binnen(Klok::duration termijn, const std::function<bool()>& klaar) {
    auto einde = Klok::now() + termijn;
    while (!klaar()) {
        if (Klok::now() >= einde) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

struct Nepdienst {
    std::mutex slot;
    std::vector<std::pair<LogNiveau, std::string>> logboek;
    Dienstkanaal kanaal;
    VenstersOpAfstand vensters{kanaal};
    TabsOpAfstand tabs{kanaal, lees_termijn};

    explicit Nepdienst(std::vector<std::string> args = {}, std::filesystem::path programma = ZINDRA_NEPDIENST,
                       std::chrono::milliseconds start_termijn = 5s)
        : kanaal(Dienstkanaal::Opties{std::move(programma), std::move(args), start_termijn,
                                      [this](LogNiveau n, std::string_view, const std::string& t) {
                                          std::lock_guard s(slot);
                                          logboek.emplace_back(n, t);
                                      }}) {}

    int waarschuwingen() {
        std::lock_guard s(slot);
        return static_cast<int>(std::ranges::count(logboek, LogNiveau::Waarschuwing, &decltype(logboek)::value_type::first));
    }
    std::string log() {
        std::lock_guard s(slot);
        std::string uit;
        for (auto& [n, t] : logboek) uit += t + "\n";
        return uit;
    }
};

TEST(Dienstkanaal, EveryCallCrossesWithItsArgumentsAndAnswer) {
    Nepdienst d;
    auto feiten = d.kanaal.start();
    ASSERT_TRUE(feiten) << d.log();
    EXPECT_EQ(d.vensters.naam(), "nep");
    EXPECT_TRUE(d.vensters.heeft_scherm());
    EXPECT_TRUE(d.vensters.bus_kan_typen());
    EXPECT_EQ(d.vensters.beperking(), std::nullopt);

    EXPECT_EQ(d.vensters.voorste_pid(), 42);
    EXPECT_TRUE(d.vensters.kent_voorgrond());
    EXPECT_TRUE(d.vensters.haal_terug(2));
    EXPECT_FALSE(d.vensters.haal_terug(3));
    EXPECT_EQ(d.vensters.pids_met_venster(), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(d.vensters.vensterklasse(5), "Klasse-\xc3\xab-5");
    EXPECT_EQ(d.vensters.vensterklasse(0), std::nullopt);
    // The window system's line comes with the answers and is then read without asking.
    EXPECT_TRUE(d.vensters.verberg(1));
    EXPECT_EQ(d.vensters.beperking(), "na het verbergen");

    EXPECT_EQ(d.tabs.actieve_pid(), 7);
    EXPECT_EQ(d.tabs.lees(5, BrowserSoort::Firefox), (TabLezing{TabLezing::Adres, "https://pid5.test/\xc3\xab?2"}));
    // The deadline of typing is the monotonic clock both processes share.
    auto nu = std::chrono::steady_clock::now().time_since_epoch();
    EXPECT_EQ(d.tabs.typ_adres(5, BrowserSoort::Chromium, "https://slot.test/", nu + 2s), Typuitslag::Gezet);
    EXPECT_EQ(d.tabs.typ_adres(5, BrowserSoort::Chromium, "https://slot.test/", nu - 1s), Typuitslag::Mislukt);
    EXPECT_EQ(d.tabs.typ_adres(5, BrowserSoort::Chromium, "", nu + 2s), Typuitslag::GeenToetsen);
    EXPECT_TRUE(d.tabs.open_in_browser(5, BrowserSoort::Firefox, "https://open.test/"));
    EXPECT_FALSE(d.tabs.open_in_browser(5, BrowserSoort::Firefox, "https://anders.test/"));
    EXPECT_TRUE(d.tabs.onthoud_tabblad(5, BrowserSoort::Firefox));
    EXPECT_FALSE(d.tabs.sluit_onthouden(0, BrowserSoort::Firefox, Tabdienst::EnigeTab::OokSluiten));
    EXPECT_TRUE(d.tabs.sluit_onthouden(5, BrowserSoort::Firefox, Tabdienst::EnigeTab::OokSluiten));
    EXPECT_FALSE(d.tabs.sluit_onthouden(5, BrowserSoort::Firefox, Tabdienst::EnigeTab::LatenStaan));
    EXPECT_TRUE(d.tabs.toont_ergens(5, BrowserSoort::Firefox, "https://open.test/"));
    EXPECT_FALSE(d.tabs.toont_ergens(5, BrowserSoort::Firefox, "https://anders.test/"));

    // Whether a browser has no tree is known here from the read that found it.
    EXPECT_FALSE(d.tabs.zonder_boom(7));
    EXPECT_EQ(d.tabs.lees(7, BrowserSoort::Chromium).soort, TabLezing::GeenBoom);
    EXPECT_TRUE(d.tabs.zonder_boom(7));
    EXPECT_EQ(d.waarschuwingen(), 0) << d.log();
}

// Windows that appeared without the focus cross once each, asked only of a
// service whose window system tells of them; the back end's log lines reach
// the program's log as they come.
TEST(Dienstkanaal, AppearedWindowsAndTheBackEndsLogLinesCross) {
    Nepdienst d;
    ASSERT_TRUE(d.kanaal.start());
    EXPECT_TRUE(d.vensters.meldt_verschenen());
    EXPECT_TRUE(d.vensters.verschenen().empty());
    EXPECT_TRUE(d.vensters.verberg(verschijnt));
    EXPECT_EQ(d.vensters.verschenen(), (std::vector<std::int32_t>{43, 44}));
    EXPECT_TRUE(d.vensters.verschenen().empty());
    // Sent before the answer on the same line, so read before it.
    EXPECT_NE(d.log().find("bureaudienst: het script was weg en is terug"), std::string::npos) << d.log();
    EXPECT_EQ(d.waarschuwingen(), 1) << d.log();
}

// The guard's pause ends when the service tells of a change of the front
// application, also one that came before the pause began; without news it
// lasts its whole length.
TEST(Dienstkanaal, ANoticeOfTheFrontWakesTheWaiter) {
    Nepdienst d;
    ASSERT_TRUE(d.kanaal.start());

    auto begin = Klok::now();
    EXPECT_EQ(d.vensters.wacht_op_voorgrondwissel(300ms), Wekking::Verstreken);
    EXPECT_GE(Klok::now() - begin, 300ms);

    // The event comes while the waiter waits, from the back end's own thread.
    EXPECT_TRUE(d.vensters.verberg(later));
    EXPECT_EQ(d.vensters.wacht_op_voorgrondwissel(20s), Wekking::Verandering);

    // Between rounds: kept until the next wait, which it ends at once; that
    // wait takes it, so the one after waits again.
    EXPECT_TRUE(d.vensters.verberg(storm));
    begin = Klok::now();
    EXPECT_EQ(d.vensters.wacht_op_voorgrondwissel(20s), Wekking::Verandering);
    EXPECT_LT(Klok::now() - begin, 10s);
    EXPECT_EQ(d.vensters.wacht_op_voorgrondwissel(200ms), Wekking::Verstreken);
    EXPECT_EQ(d.waarschuwingen(), 0) << d.log();
}

// Where the service says its notices cover every change of the front, the
// program may trust their silence: the count it gives stays while nothing is
// told, and grows with a notice and with the service's end and its
// successor's hello. Before any window answer, and after a call that got
// none, nothing is trusted.
TEST(Dienstkanaal, TheFrontCountHoldsOnlyWhileTheServiceVouchesForItsNews) {
    Nepdienst d;
    ASSERT_TRUE(d.kanaal.start());
    EXPECT_FALSE(d.vensters.voorgrondstand()) << "no window answer yet";

    ASSERT_EQ(d.vensters.voorste_pid(), 42);
    auto stand = d.vensters.voorgrondstand();
    ASSERT_TRUE(stand);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(d.vensters.voorgrondstand(), stand) << "no news, the same count";

    EXPECT_TRUE(d.vensters.verberg(later));
    EXPECT_EQ(d.vensters.wacht_op_voorgrondwissel(20s), Wekking::Verandering);
    auto na_wissel = d.vensters.voorgrondstand();
    ASSERT_TRUE(na_wissel);
    EXPECT_GT(*na_wissel, *stand);

    // A service that dies takes its word along; the next one gives it anew.
    EXPECT_FALSE(d.vensters.verberg(sterft));
    EXPECT_FALSE(d.vensters.voorgrondstand());
    ASSERT_EQ(d.vensters.voorste_pid(), 42);
    auto nieuw = d.vensters.voorgrondstand();
    ASSERT_TRUE(nieuw);
    EXPECT_GT(*nieuw, *na_wissel);
}

// While the front is trusted no call reaches the service, and it must still
// be known alive within 2 s: a stopped one is seen from its state at the next
// look, one whose reading loop hangs in a running process misses its ping.
// Each is replaced at once and each replacement is logged.
TEST(Dienstkanaal, ASilentServiceIsReplacedWhileTheFrontIsTrusted) {
    constexpr auto bekend_binnen = 2s + speling;
    Nepdienst d;
    ASSERT_TRUE(d.kanaal.start());
    ASSERT_EQ(d.vensters.voorste_pid(), 42);
    ASSERT_TRUE(d.vensters.voorgrondstand());

    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        auto oud = d.kanaal.pid();
        ASSERT_TRUE(oud);
        ASSERT_EQ(::kill(*oud, SIGSTOP), 0);
        EXPECT_TRUE(binnen(bekend_binnen, [&] { return !d.vensters.voorgrondstand(); }));
        EXPECT_EQ(d.vensters.voorste_pid(), 42) << "replaced without a pause";
        EXPECT_TRUE(d.vensters.voorgrondstand());
        EXPECT_NE(d.kanaal.pid(), oud);
        EXPECT_TRUE(binnen(5s, [&] {
            (void)d.vensters.voorste_pid();  // reaps what was taken back
            return is_weg(*oud);
        })) << "killed and reaped";
        EXPECT_EQ(d.waarschuwingen(), i) << d.log();
    }
    EXPECT_NE(d.log().find("stond stil"), std::string::npos) << d.log();

    EXPECT_TRUE(d.vensters.verberg(doof));
    EXPECT_TRUE(binnen(bekend_binnen, [&] { return !d.vensters.voorgrondstand(); }));
    EXPECT_NE(d.log().find("op leef"), std::string::npos) << d.log();
    EXPECT_EQ(d.vensters.voorste_pid(), 42);
    EXPECT_EQ(d.waarschuwingen(), 3) << d.log();
}

// A service stopped (SIGSTOP) is known within 2 s every time, whatever the
// deadline of the call that waits for it (a read waits 8 s): stopped by
// itself inside a call, from outside while a call hangs in it, between
// calls, and before its hello. Each time the waiting call ends, the service
// is replaced and its successor answers.
TEST(Dienstkanaal, AStoppedServiceIsKnownWithinTwoSecondsWhereverItStopped) {
    constexpr auto bekend_binnen = 2s + speling;
    Nepdienst d;
    TabsOpAfstand tabs{d.kanaal};  // the program's own read deadline
    ASSERT_GT(tab_lees_termijn, 2 * bekend_binnen);
    ASSERT_TRUE(d.kanaal.start());
    struct Moment {
        const char* naam;
        std::function<void(pid_t)> stop;  // stops the service, then makes a call wait for it
    };
    auto stop = [](pid_t p) { ASSERT_EQ(::kill(p, SIGSTOP), 0); };
    auto lees = [&](std::int32_t pid) { EXPECT_EQ(tabs.lees(pid, BrowserSoort::Chromium).soort, TabLezing::Stil); };
    const Moment momenten[] = {
        {"inside a call, by itself", [&](pid_t) { lees(stopt); }},
        {"while a call hangs in it",
         [&](pid_t p) {
             auto vraag = std::async(std::launch::async, [&] { lees(hangt); });
             std::this_thread::sleep_for(std::chrono::milliseconds(50 + std::rand() % 400));
             stop(p);
             vraag.get();
         }},
        {"between calls",
         [&](pid_t p) {
             stop(p);
             (void)tabs.lees(5, BrowserSoort::Chromium);
         }},
    };
    for (int keer = 0; keer < 4; ++keer)
        for (const auto& m : momenten) {
            SCOPED_TRACE(std::string(m.naam) + ", try " + std::to_string(keer));
            auto oud = d.kanaal.pid();
            ASSERT_TRUE(oud);
            auto begin = Klok::now();
            m.stop(*oud);
            auto duur = Klok::now() - begin;
            EXPECT_LT(duur, bekend_binnen) << std::chrono::duration_cast<std::chrono::milliseconds>(duur).count() << " ms";
            EXPECT_EQ(tabs.lees(5, BrowserSoort::Chromium).soort, TabLezing::Adres) << d.log();
            EXPECT_NE(d.kanaal.pid(), oud);
        }

    // Before its hello: the start gives up on it at once, not after its deadline.
    Nepdienst traag({"--stom"}, ZINDRA_NEPDIENST, 10s);
    auto begin = Klok::now();
    auto start = std::async(std::launch::async, [&] { return traag.kanaal.start(); });
    std::optional<pid_t> p;
    ASSERT_TRUE(binnen(5s, [&] { return (p = traag.kanaal.pid()).has_value(); }));
    ASSERT_EQ(::kill(*p, SIGSTOP), 0);
    EXPECT_EQ(start.wait_for(bekend_binnen), std::future_status::ready) << traag.log();
    EXPECT_LT(Klok::now() - begin, 5s + bekend_binnen);
    EXPECT_NE(traag.kanaal.pid(), p);
}

// A service killed from outside, again and again and before its hello too,
// is started anew at once: whoever kills it wins no pause of the lock. Each
// end is logged and wakes whoever waits for news of the front.
TEST(Dienstkanaal, AServiceKilledFromOutsideIsReplacedWithoutBackingOff) {
    Nepdienst d;
    ASSERT_TRUE(d.kanaal.start());
    std::optional<pid_t> vorige;
    constexpr int keer = 4;
    for (int i = 0; i < keer; ++i) {
        auto gezien = d.kanaal.wissels();
        auto vraag = std::async(std::launch::async, [&] { return d.vensters.voorste_pid(); });
        std::optional<pid_t> p;
        ASSERT_TRUE(binnen(10s, [&] { return (p = d.kanaal.pid()) && p != vorige; }));
        ASSERT_EQ(::kill(*p, SIGKILL), 0);
        vorige = p;
        (void)vraag.get();
        EXPECT_GT(d.kanaal.wacht_op_wissel(gezien, 5s), gezien);
    }
    EXPECT_EQ(d.vensters.voorste_pid(), 42);
    EXPECT_EQ(d.waarschuwingen(), keer) << d.log();
}

// The first service of a channel, told by a file that only it could create.
struct Merkbestand {
    std::string pad;
    Merkbestand() {
        char sjabloon[] = "/tmp/zindra-merk-XXXXXX";
        if (!::mkdtemp(sjabloon)) throw std::runtime_error("geen map voor het merk");
        pad = std::string(sjabloon) + "/eerste";
    }
    ~Merkbestand() {
        ::unlink(pad.c_str());
        ::rmdir(pad.substr(0, pad.rfind('/')).c_str());
    }
};

// A window call whose service dies under it is asked of the successor, which
// the channel started at once, within the call's own deadline: the hide a
// killed service took along still happens.
TEST(Dienstkanaal, AWindowCallWhoseServiceDiesIsAskedOfItsSuccessor) {
    Merkbestand merk;
    Nepdienst d({"--merk", merk.pad});
    ASSERT_TRUE(d.kanaal.start());
    auto oud = d.kanaal.pid();
    ASSERT_TRUE(oud);
    EXPECT_EQ(d.vensters.verberg(sterft_eenmaal).soort, Afloop::Gedaan) << d.log();
    EXPECT_NE(d.kanaal.pid(), oud);
    EXPECT_EQ(d.waarschuwingen(), 1) << d.log();
}

// A fresh service hides as soon as its window system answers: reaching the
// accessibility bus, slow on a loaded machine, holds up only the tab calls.
// The first start waits for the bus's word, so the session's facts are whole.
TEST(Dienstkanaal, ASuccessorHidesWhileItsBusStillConnects) {
    Merkbestand merk;
    Nepdienst d({"--merk", merk.pad, "--trage-bus"});
    auto feiten = d.kanaal.start();
    ASSERT_TRUE(feiten) << d.log();
    EXPECT_TRUE(feiten->tabs);
    auto oud = d.kanaal.pid();
    ASSERT_TRUE(oud);
    ASSERT_EQ(::kill(*oud, SIGKILL), 0);
    ASSERT_TRUE(binnen(5s, [&] { return d.kanaal.pid() && d.kanaal.pid() != oud; }));
    // Its bus takes ten seconds; hiding has three.
    EXPECT_EQ(d.vensters.verberg(1).soort, Afloop::Gedaan) << d.log();
    EXPECT_EQ(d.vensters.voorste_pid(), 42);
}

// A call the service did not answer in time is told apart from one it
// refused: only the first is worth asking again, of its replacement.
TEST(Dienstkanaal, NoAnswerIsToldApartFromARefusal) {
    Nepdienst d;
    ASSERT_TRUE(d.kanaal.start());
    struct Geval {
        const char* naam;
        std::function<Afloop()> roep;
        Afloop verwacht;
    };
    const Geval gevallen[] = {
        {"brought back", [&] { return d.vensters.haal_terug(2); }, Afloop::Gedaan},
        {"refuses to come back", [&] { return d.vensters.haal_terug(3); }, Afloop::Geweigerd},
        {"dies while hiding", [&] { return d.vensters.verberg(sterft); }, Afloop::GeenAntwoord},
        {"replacement refuses", [&] { return d.vensters.haal_terug(3); }, Afloop::Geweigerd},
        {"no tab to remember", [&] { return d.tabs.onthoud_tabblad(0, BrowserSoort::Firefox); }, Afloop::Geweigerd},
        {"dies while pressing Return", [&] { return d.tabs.bevestig(sterft); }, Afloop::GeenAntwoord},
        {"Return pressed", [&] { return d.tabs.bevestig(5); }, Afloop::Gedaan},
    };
    for (const auto& g : gevallen) EXPECT_EQ(g.roep().soort, g.verwacht.soort) << g.naam;
}

// A storm of events is one notice until the program asks a window call
// again: the notices come before the answer on the one socket, so the count
// is final once the call returns.
TEST(Dienstkanaal, AStormOfFrontEventsIsOneNoticePerWindowCall) {
    Nepdienst d;
    ASSERT_TRUE(d.kanaal.start());
    auto voor = d.kanaal.wissels();
    EXPECT_TRUE(d.vensters.verberg(storm));
    EXPECT_EQ(d.kanaal.wissels(), voor + 1);
    EXPECT_TRUE(d.vensters.verberg(storm));
    EXPECT_EQ(d.kanaal.wissels(), voor + 2);
    // A notice never disturbs the answers around it.
    EXPECT_EQ(d.vensters.voorste_pid(), 42);
    EXPECT_EQ(d.tabs.actieve_pid(), 7);
}

// A service that hangs, dies or is stopped: the call gives the "no answer"
// value within its deadline, the service is killed and reaped, and a fresh
// one answers the next call.
TEST(Dienstkanaal, AServiceThatDoesNotAnswerIsReplacedWithinTheDeadline) {
    struct Geval {
        const char* naam;
        std::int32_t pid;
    };
    for (auto g : {Geval{"hangt", hangt}, Geval{"sterft", sterft}, Geval{"stopt", stopt}}) {
        SCOPED_TRACE(g.naam);
        Nepdienst d;
        ASSERT_TRUE(d.kanaal.start());
        auto oud = d.kanaal.pid();
        ASSERT_TRUE(oud);

        auto begin = Klok::now();
        EXPECT_EQ(d.tabs.lees(g.pid, BrowserSoort::Firefox).soort, TabLezing::Stil);
        EXPECT_LT(Klok::now() - begin, lees_termijn + speling);
        EXPECT_TRUE(is_weg(*oud)) << "killed and reaped";

        EXPECT_EQ(d.tabs.lees(5, BrowserSoort::Firefox).soort, TabLezing::Adres);
        auto nieuw = d.kanaal.pid();
        ASSERT_TRUE(nieuw);
        EXPECT_NE(*nieuw, *oud);
        EXPECT_EQ(d.waarschuwingen(), 1) << d.log();
    }
}

// The calls of other threads go on while one hangs: a window call is never
// held up by a browser that does not answer.
TEST(Dienstkanaal, AHungCallHoldsUpNoOtherThread) {
    Nepdienst d;
    ASSERT_TRUE(d.kanaal.start());
    auto begin = Klok::now();
    auto gehangen = std::async(std::launch::async, [&] { return d.tabs.lees(hangt, BrowserSoort::Chromium); });
    std::this_thread::sleep_for(200ms);
    for (int i = 0; i < 5; ++i) {
        auto t = Klok::now();
        EXPECT_EQ(d.vensters.voorste_pid(), 42);
        EXPECT_LT(Klok::now() - t, 1s);
    }
    EXPECT_EQ(gehangen.wait_for(0s), std::future_status::timeout) << "the hung call still waits";
    EXPECT_EQ(gehangen.get().soort, TabLezing::Stil);
    EXPECT_LT(Klok::now() - begin, lees_termijn + speling);
}

// A service that cannot start is tried again later and later, logged once;
// meanwhile every call answers at once and the line says nothing is watched.
TEST(Dienstkanaal, RepeatedFailuresBackOffAndAreLoggedOnce) {
    Nepdienst d({}, "/bestaat/niet/zindra-bureaudienst");
    EXPECT_FALSE(d.kanaal.start());
    auto begin = Klok::now();
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(d.tabs.lees(5, BrowserSoort::Firefox).soort, TabLezing::Stil);
        EXPECT_EQ(d.vensters.voorste_pid(), std::nullopt);
    }
    EXPECT_LT(Klok::now() - begin, 1s);
    EXPECT_EQ(d.waarschuwingen(), 1) << d.log();
    EXPECT_EQ(d.vensters.naam(), "onbekend");
    EXPECT_FALSE(d.vensters.heeft_scherm());
    EXPECT_EQ(d.vensters.beperking(), std::string(beperking_geen_scherm));
}

// Hung before its hello (a bus that does not answer its connection): given
// up after the start deadline, and not waited for longer.
TEST(Dienstkanaal, AServiceThatNeverSaysHelloIsGivenUp) {
    Nepdienst d({"--stom"}, ZINDRA_NEPDIENST, 1s);
    auto begin = Klok::now();
    EXPECT_FALSE(d.kanaal.start());
    EXPECT_LT(Klok::now() - begin, 1s + speling);
    EXPECT_FALSE(d.kanaal.pid());
    EXPECT_EQ(d.waarschuwingen(), 1) << d.log();
}

// Started as the program starts it, on a socket whose other end the test
// holds; a hung call inside does not keep it alive once that end closes.
TEST(Bureaudienst, EndsWhenTheProgramsEndCloses) {
    for (const char* programma : {ZINDRA_BUREAUDIENST, ZINDRA_NEPDIENST}) {
        SCOPED_TRACE(programma);
        int paar[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, paar), 0);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, paar[1], berichten::lijn);
        // No display: the real service chooses no window system and no bus.
        std::vector<std::string> omgeving{"PATH=/usr/bin:/bin", "HOME=/nonexistent"};
        std::vector<char*> envp;
        for (auto& e : omgeving) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string naam = programma;
        char* argv[] = {naam.data(), nullptr};
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, programma, &fa, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&fa);
        ::close(paar[1]);

        char buf[4096];
        auto n = ::recv(paar[0], buf, sizeof buf, 0);
        ASSERT_GT(n, 0);
        auto hallo = berichten::Json::parse(buf, buf + n);
        ASSERT_TRUE(hallo.contains("hallo")) << hallo.dump();
        if (naam == ZINDRA_BUREAUDIENST) {
            EXPECT_EQ(hallo["hallo"]["naam"], "geen");
            // Its word on the accessibility bus follows the hello.
            n = ::recv(paar[0], buf, sizeof buf, 0);
            ASSERT_GT(n, 0);
            EXPECT_EQ(berichten::Json::parse(buf, buf + n), (berichten::Json{{"tabs", false}}));
        } else {
            std::string vraag = R"({"id":1,"m":"tabs.lees","a":[666,2]})";
            ASSERT_GT(::send(paar[0], vraag.data(), vraag.size(), 0), 0);
            std::this_thread::sleep_for(100ms);
        }
        ::close(paar[0]);

        int status = -1;
        auto einde = Klok::now() + 5s;
        while (::waitpid(pid, &status, WNOHANG) == 0 && Klok::now() < einde) std::this_thread::sleep_for(10ms);
        if (Klok::now() >= einde) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "the service outlived the program's end of its socket";
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

}  // namespace
}  // namespace zindra::platform
