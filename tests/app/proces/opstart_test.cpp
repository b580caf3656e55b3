/*
 * Tests how the program's start and end events are handled, with a fake shell in place of real
 * windows. The watchdog tests start a real child process that reports what arrived on its input,
 * which tells an orderly stop from a crash. The others follow a second start, a page command and a
 * load without a home folder. Processes and showing threads finish in their own time, so results
 * are polled for.
 */
#include "tests/steun/nepschil.hpp"
#include "app/basis/looptijd.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "app/proces/app_hart.hpp"
#include "app/proces/opstart.hpp"
#include "tests/app/hulp/omgeving.hpp"
#include "app/proces/waakhond.hpp"
#include "tests/app/hulp/tijdelijk.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <chrono>
#include <sys/wait.h>
#include <thread>

using namespace zindra::app;
using namespace zindra::app::proces;
using namespace std::chrono_literals;
using zindra::schil::NepSchil;
using zindra::schil::RunGebeurtenis;
using zindra::schil::RunSoort;

namespace {

// Gives up after 200 tries 10 ms apart, about two seconds, and then returns false; callers must
// assert on the result.
bool wacht_tot(const std::function<bool()>& f) {
    for (int i = 0; i < 200; ++i) {
        if (f()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

}  // namespace

TEST(RunGebeurtenissen, OnlyAnExitWithACodeEndsTheProgramAndThenTheWatchdogHearsStop) {
    zindra::proef::TijdelijkeMap map;
    ::setenv("ZINDRA_PROEF_UIT", (map.pad / "verslag").c_str(), 1);
    NepSchil schil;
    auto kind = basis::start_kind(ZINDRA_PROEFKIND, std::vector<std::string>{});
    ASSERT_TRUE(kind);
    // Taken before the child is moved into the watchdog: the report's file name and the final
    // waitpid both need it.
    pid_t pid = kind->pid();
    auto hond = std::make_shared<Waakhond>(map.pad, Herstart{}, std::move(*kind));
    // Wired as in the program, so that schil.stop below passes through the same handler as a
    // request made by the shell.
    schil.afhandelaars.run = [&](RunGebeurtenis& g) { bij_app_gebeurtenis(schil, hond.get(), g); };

    // The shell asking by itself (no window left) is kept from ending the program.
    RunGebeurtenis zelf{RunSoort::Stopverzoek, std::nullopt, false};
    // No exit code is what marks this request as the shell's own; stop(0) carries one and is let
    // through.
    schil.afhandelaars.run(zelf);
    EXPECT_TRUE(zelf.voorkomen);

    schil.stop(0);  // "Stop Zindra"
    EXPECT_EQ(schil.stops(), std::vector<int>{0});
    auto verslag = map.pad / ("verslag." + std::to_string(pid));
    ASSERT_TRUE(wacht_tot([&] { return std::filesystem::exists(verslag); }));
    // The child read the word "stop" and then the end of its input.
    EXPECT_NE(zindra::proef::lees_bestand(verslag).find("invoer stop\n|"), std::string::npos);
    EXPECT_FALSE(hond->kind_pid());
    ::waitpid(pid, nullptr, 0);
}

// GoogleTest runs suites whose name ends in DeathTest before the others, while few threads exist
// that a fork could upset.
TEST(RunGebeurtenissenDeathTest, AnEndPastStopIsACrashTheWatchdogHearsNothingOf) {
    // A loop ended by something else than stop() (a session manager the shell
    // obeyed by itself) went past the quit guard: the process ends at once,
    // without "stop", so the watchdog brings it back.
    zindra::proef::TijdelijkeMap map;
    ::setenv("ZINDRA_PROEF_UIT", (map.pad / "verslag").c_str(), 1);
    NepSchil schil;
    auto kind = basis::start_kind(ZINDRA_PROEFKIND, std::vector<std::string>{});
    ASSERT_TRUE(kind);
    pid_t pid = kind->pid();
    auto hond = std::make_shared<Waakhond>(map.pad, Herstart{}, std::move(*kind));
    RunGebeurtenis einde{RunSoort::Einde, 0, false, false};
    // The statement runs in a forked process, so the exit with code 1 leaves this one alive, still
    // holding its copy of the line to the child.
    EXPECT_EXIT(bij_app_gebeurtenis(schil, hond.get(), einde), testing::ExitedWithCode(1), "");
    hond.reset();  // our own end of the line closes too
    auto verslag = map.pad / ("verslag." + std::to_string(pid));
    ASSERT_TRUE(wacht_tot([&] { return std::filesystem::exists(verslag); }));
    // Nothing stands between "invoer" and the bar: the line closed without the word, unlike the
    // "invoer stop" of the orderly end above.
    EXPECT_NE(zindra::proef::lees_bestand(verslag).find("invoer |"), std::string::npos);
    ::waitpid(pid, nullptr, 0);
}

TEST(TweedeStart, ShowsTheMainWindowUnlessHidden) {
    NepSchil schil;
    bij_tweede_start(schil, {"zindra", "--verborgen", "--herstart=1:5"});
    // A window that must not appear cannot be polled for, so a wrong showing gets 100 ms to turn
    // up.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(schil.bestaat("hoofd"));
    bij_tweede_start(schil, {"zindra"});
    EXPECT_TRUE(wacht_tot([&] { return schil.is_zichtbaar("hoofd"); }));
    RunGebeurtenis heropen{RunSoort::Heropen, std::nullopt, false};
    // Hidden first, so that being visible at the end can only come from the reopen event.
    schil.verberg("hoofd");
    bij_app_gebeurtenis(schil, nullptr, heropen);
    // Both showings ran to their end on their own threads.
    EXPECT_TRUE(wacht_tot([&] {
        auto h = schil.handelingen();
        // One for the plain second start and one for the reopening. Waiting for both also keeps a
        // showing thread from using schil after the test has destroyed it.
        return std::count(h.begin(), h.end(), "vooraan hoofd") == 2;
    }));
    EXPECT_TRUE(schil.is_zichtbaar("hoofd"));
}

TEST(Opdrachten, APageCommandReachesTheDispatcherAndIsAnswered) {
    basis::Looptijd looptijd;
    zindra::proef::ProefOmgeving proef(looptijd);
    const opdrachten::Opdrachtomgeving& omgeving = proef.omgeving;
    NepSchil schil;
    schil.afhandelaars.opdracht = opdracht_afhandelaar(omgeving);
    // An unknown name is enough to prove the route: the error can only name the command if the
    // message was parsed and dispatched.
    schil.stuur_bericht("hoofd", R"({"soort":"opdracht","naam":"bestaat_niet","args":{}})");
    ASSERT_TRUE(schil.wacht_op_antwoord(1));
    EXPECT_EQ(schil.antwoorden()[0], R"({"fout":"Command bestaat_niet not found"})");
    looptijd.wacht();
}

TEST(AppHartLaden, WithoutAHomeTheWorkingFolderIsLeftAlone) {
    zindra::proef::TijdelijkeMap map;
    // Broken JSON as bait: a load that took the working folder for its data folder would have
    // reason to repair, replace or back up this file.
    std::ofstream(map.pad / "zindra.json") << "{\"kapot";
    std::vector<std::pair<const char*, std::optional<std::string>>> bewaard;
    for (const char* n : {"HOME", "XDG_DATA_HOME"}) {
        const char* w = std::getenv(n);
        // Copied into a string because unsetenv may invalidate the pointer from getenv; nullopt
        // remembers that the variable was not set, so it stays unset afterwards.
        bewaard.emplace_back(n, w ? std::optional<std::string>(w) : std::nullopt);
        ::unsetenv(n);
    }
    auto werkmap = std::filesystem::current_path();
    std::filesystem::current_path(map.pad);
    basis::Looptijd looptijd;
    auto hart = AppHart::laad(looptijd);
    // The working folder and the environment belong to the whole process, so both are restored
    // before any check and later tests find them as they were.
    std::filesystem::current_path(werkmap);
    for (auto& [n, w] : bewaard)
        if (w) ::setenv(n, w->c_str(), 1);

    EXPECT_EQ(hart, nullptr);
    std::vector<std::string> namen;
    for (const auto& e : std::filesystem::directory_iterator(map.pad)) namen.push_back(e.path().filename());
    // The bait is still the only entry, so no backup, log or temporary file was left beside it.
    EXPECT_EQ(namen, std::vector<std::string>{"zindra.json"});
    EXPECT_EQ(zindra::proef::lees_bestand(map.pad / "zindra.json"), "{\"kapot");
}
