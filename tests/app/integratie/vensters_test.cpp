/*
 * Drives the window code against NepSchil, a fake shell that records each action as a line of
 * text, so a test can compare what was done and in what order. The pure functions (size, corner
 * position, settings, progress) are checked with tables of cases. The stateful ones are called on
 * a shell first and judged by its actions, events and log lines. Several tests clear the recorded
 * actions between steps, so a list holds only what came after the last clearing. The last test
 * checks that background tasks end before the shell they work for.
 */
#include "tests/steun/log_opname.hpp"
#include "app/basis/log.hpp"
#include "app/basis/taken.hpp"
#include "tests/steun/nepschil.hpp"
#include "app/integratie/vensters.hpp"
#include "app/integratie/voorgrond.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace zindra::app;
using namespace zindra::app::integratie;
using zindra::kern::Fase;
using zindra::kern::Staat;
using zindra::schil::Monitor;
using zindra::schil::NepSchil;
using Handelingen = std::vector<std::string>;

// The cases fit one rule: divide the monitor by its scale, take off 32 points, then keep the width
// within 440 to 1080 and the height within 640 to 760. For 1500 x 1000 at scale 1.5 that is 1000 -
// 32 = 968 wide, and 666.7 - 32 = 634.7 high, raised to 640.
TEST(Hoofdvenster, SizeFollowsThePrimaryMonitorWithinLimits) {
    struct Geval {
        std::optional<Monitor> monitor;
        Maat maat;
    } gevallen[] = {
        {Monitor{0, 0, 1280, 800, 1.0}, {1080, 760}},
        {Monitor{0, 0, 2048, 1280, 2.0}, {992, 640}},  // 1024 x 640 points
        {Monitor{0, 0, 800, 600, 1.0}, {768, 640}},    // the height floor wins
        {Monitor{0, 0, 400, 600, 1.0}, {440, 640}},
        {Monitor{0, 0, 1112, 792, 1.0}, {1080, 760}},  // exactly at the top
        {Monitor{0, 0, 472, 672, 1.0}, {440, 640}},    // exactly at the floor
        {Monitor{0, 0, 1500, 1000, 1.5}, {968, 640}},
        {std::nullopt, {1080, 760}},
        {Monitor{0, 0, 1280, 800, 0.0}, {1080, 760}},   // a scale of 0 counts as no monitor
        {Monitor{0, 0, 1280, 800, -1.0}, {1080, 760}},
    };
    for (const auto& g : gevallen) EXPECT_EQ(hoofdvenster_maat(g.monitor), g.maat);
}

// The window is 168 x 196 points, so with the margin its corner lies 188 and 216 points from the
// monitor's far edges. Those distances are multiplied by the scale, because monitor coordinates
// are pixels: at scale 2 they become 376 and 432. The monitor's own origin is added, which may be
// negative.
TEST(Mini, PlacedAtTheBottomRightWithATwentyPointMargin) {
    struct Geval {
        Monitor monitor;
        std::int32_t x, y;
    } gevallen[] = {
        {{0, 0, 1280, 800, 1.0}, 1280 - 188, 800 - 216},
        {{0, 0, 2560, 1600, 2.0}, 2560 - 376, 1600 - 432},
        {{1920, -200, 1280, 1024, 1.0}, 1920 + 1092, -200 + 808},  // a second monitor left of and above
        {{0, 0, 1000, 1000, 1.25}, 765, 730},                       // 764.999.. and 730: rounded
        {{0, 0, 100, 100, 1.5}, -182, -224},                        // -182 and -224 exactly
        {{2147483000, 0, 1000, 1000, 1.0}, INT32_MAX, 784},         // clamped, never wrapped
    };
    for (const auto& g : gevallen) {
        auto [x, y] = mini_plek(g.monitor);
        EXPECT_EQ(x, g.x);
        EXPECT_EQ(y, g.y);
    }
}

TEST(Vensters, SettingsOfTheThreeWindows) {
    auto h = hoofd_instellingen({992, 640}, false);
    EXPECT_EQ(h.label, "hoofd");
    EXPECT_EQ(h.titel, "Zindra");
    EXPECT_EQ(h.minimum, (std::pair{440, 640}));
    EXPECT_TRUE(h.gecentreerd && h.donker && h.decoraties && h.focus_bij_tonen && !h.doorzichtig);
    EXPECT_EQ(h.achtergrond, (zindra::schil::Kleur{9, 7, 14, 255}));
    auto m = mini_instellingen();
    EXPECT_EQ(std::pair(m.breedte, m.hoogte), std::pair(168, 196));
    // The floating window must not take the keyboard from the application in use, so it cannot
    // have focus and does not ask for it when shown. It starts invisible, which lets houd_mini_bij
    // place it before it appears.
    EXPECT_TRUE(!m.zichtbaar && !m.decoraties && !m.kan_focus && !m.focus_bij_tonen && m.altijd_bovenop &&
                m.alle_werkbladen && m.doorzichtig && m.eerste_klik && !m.aanpasbaar);
    auto s = schild_instellingen();
    EXPECT_EQ(std::pair(s.breedte, s.hoogte), std::pair(480, 640));  // portrait
    EXPECT_TRUE(s.zichtbaar && s.kan_focus && s.altijd_bovenop && !s.alle_werkbladen && s.gecentreerd);
}

TEST(Vensters, ClosingTheMainWindowHidesItAndShowingBringsItBack) {
    NepSchil schil;
    schil.zet_monitor(Monitor{0, 0, 2048, 1280, 2.0});
    // The shell asks this handler on a close request. The label is passed on because the answer
    // differs per window: "hoofd" is kept and hidden, "schild" really goes.
    schil.afhandelaars.sluitverzoek = [&](std::string_view l) { return bij_sluitverzoek(schil, l); };
    ASSERT_TRUE(bouw_hoofdvenster(schil, false));
    // 2048 pixels at scale 2 are 1024 points, less 32 is 992.
    EXPECT_EQ(schil.venster("hoofd")->breedte, 992);
    EXPECT_EQ(schil.handelingen(), Handelingen{"bouw hoofd"});
    schil.wis_handelingen();

    // All four actions are expected although this window was never minimised, so showing does not
    // first look at the state the window is in.
    toon_hoofdvenster(schil);
    EXPECT_EQ(schil.handelingen(),
              (Handelingen{"ontminimaliseer hoofd", "toon hoofd", "focus hoofd", "vooraan hoofd"}));
    schil.wis_handelingen();
    schil.sluit("hoofd");
    EXPECT_TRUE(schil.bestaat("hoofd"));
    EXPECT_FALSE(schil.is_zichtbaar("hoofd"));
    EXPECT_EQ(schil.handelingen(), (Handelingen{"sluit hoofd", "verberg hoofd"}));

    // Other windows close for real.
    ASSERT_TRUE(schil.bouw_venster(schild_instellingen()));
    schil.sluit("schild");
    EXPECT_FALSE(schil.bestaat("schild"));
}

TEST(Vensters, WithoutATrayClosingTheMainWindowMinimisesIt) {
    NepSchil schil;
    schil.afhandelaars.sluitverzoek = [&](std::string_view l) { return bij_sluitverzoek(schil, l); };
    // Nothing in this test shows the window afterwards, so the build itself must leave it visible
    // for the check after the close.
    ASSERT_TRUE(bouw_hoofdvenster(schil, true));
    // Without a tray icon a hidden window would leave the user no way back to it, so the close
    // request has to end in the taskbar instead.
    zet_systeemvak(schil, false);
    schil.wis_handelingen();
    schil.sluit("hoofd");
    EXPECT_EQ(schil.handelingen(), (Handelingen{"sluit hoofd", "minimaliseer hoofd"}));
    EXPECT_TRUE(schil.is_zichtbaar("hoofd")) << "the taskbar still holds it";

    // The tray can appear later: the same window, already minimised once, is hidden at the next
    // close request.
    zet_systeemvak(schil, true);
    schil.wis_handelingen();
    schil.sluit("hoofd");
    EXPECT_EQ(schil.handelingen(), (Handelingen{"sluit hoofd", "verberg hoofd"}));
}

TEST(Vensters, ShowingMakesTheMainWindowWhenMissingAndLogsAFailure) {
    NepSchil schil;
    toon_hoofdvenster(schil);
    EXPECT_EQ(schil.handelingen().front(), "bouw hoofd");
    EXPECT_EQ(schil.venster("hoofd")->breedte, 1080);  // no monitor
    EXPECT_TRUE(schil.is_zichtbaar("hoofd"));

    NepSchil kapot;
    // A failed build must stop the sequence: no show or focus may follow for a window that does
    // not exist, and the reason goes to the log.
    kapot.laat_bouwen_mislukken("geen beeldscherm");
    LogOpname opname;
    toon_hoofdvenster(kapot);
    EXPECT_TRUE(opname.bevat("hoofdvenster maken mislukt: geen beeldscherm"));
    EXPECT_EQ(kapot.handelingen(), Handelingen{});
    verberg_hoofdvenster(kapot);  // nothing to hide
    EXPECT_EQ(kapot.handelingen(), Handelingen{});
}

TEST(Vensters, OpenCarriesTheScreenAndANullAction) {
    NepSchil schil;
    // No window was built before this, so opening a screen also has to make and show the main
    // window.
    open_hoofdvenster_op(schil, "instellingen", "bijwerken");
    // A missing action is sent as an explicit null, so the page finds the key "actie" in each
    // message.
    open_hoofdvenster_op(schil, "slot", std::nullopt);
    meld_schild(schil);
    using G = NepSchil::Gebeurtenis;
    EXPECT_EQ(schil.gebeurtenissen(), (std::vector<G>{{"hoofd", "open", R"({"scherm":"instellingen","actie":"bijwerken"})"},
                                                      {"hoofd", "open", R"({"scherm":"slot","actie":null})"},
                                                      {"schild", "schild", "null"}}));
    EXPECT_TRUE(schil.is_zichtbaar("hoofd"));
}

TEST(Mini, FloatsExactlyWhileARoundBurnsAndThePreferenceIsOn) {
    Staat s;
    s.phase = Fase::Burning;
    s.roundStartedAt = 1000;
    s.roundEndsAt = 5000;
    int gelezen = 0;
    auto klok = [&](std::int64_t t) {
        // The clock is handed over as a function and counts its own readings, which lets the test
        // see whether it was consulted at all.
        return [&gelezen, t] {
            ++gelezen;
            return t;
        };
    };
    EXPECT_TRUE(mini_gewenst(true, s, klok(4999)));
    // The end itself no longer belongs to the round: with an end of 5000, 4999 floats and 5000
    // does not.
    EXPECT_FALSE(mini_gewenst(true, s, klok(5000)));
    EXPECT_EQ(gelezen, 2);
    EXPECT_FALSE(mini_gewenst(false, s, klok(2000)));
    EXPECT_EQ(gelezen, 2);  // the clock is not read with the preference off
    s.roundEndsAt.reset();
    EXPECT_FALSE(mini_gewenst(true, s, klok(2000)));
    // The end is put back so that the phase alone decides the next answer.
    s.roundEndsAt = 5000;
    s.phase = Fase::AwaitingHearth;
    EXPECT_FALSE(mini_gewenst(true, s, klok(2000)));
}

TEST(Mini, MadeOnceWithoutActivationThenOnlyShownAndHidden) {
    NepSchil schil;
    schil.zet_monitor(Monitor{0, 0, 1280, 800, 1.0});
    // Not wanted and never made: no window is built just to be hidden.
    houd_mini_bij(schil, false);
    EXPECT_EQ(schil.handelingen(), Handelingen{});
    houd_mini_bij(schil, true);
    // 1280 - 188 = 1092 and 800 - 216 = 584. The position comes before the show, so the window
    // does not appear elsewhere first and then jump.
    EXPECT_EQ(schil.handelingen(), (Handelingen{"bouw mini zonder activeren", "positie mini 1092,584", "toon mini"}));
    EXPECT_TRUE(activeren_toegestaan());  // the hold is lowered before showing
    houd_mini_bij(schil, true);           // no change: nothing done
    houd_mini_bij(schil, false);
    houd_mini_bij(schil, true);
    // The actions were not cleared, so this is the whole history: the second show neither builds
    // nor places the window again.
    EXPECT_EQ(schil.handelingen(),
              (Handelingen{"bouw mini zonder activeren", "positie mini 1092,584", "toon mini", "verberg mini", "toon mini"}));
}

TEST(Mini, AFailedBuildIsTriedAgainOnTheNextTick) {
    NepSchil schil;
    schil.laat_bouwen_mislukken("kapot");
    LogOpname opname;
    houd_mini_bij(schil, true);
    EXPECT_TRUE(opname.bevat("zwevende vlam maken mislukt: kapot"));
    // The hold on activation takes no shell as argument and so reaches beyond this one. A failed
    // build must lower it too, or later windows could not come to the front.
    EXPECT_TRUE(activeren_toegestaan());
    houd_mini_bij(schil, true);
    // One line per attempt: the failure is not remembered as if the window had been made.
    EXPECT_EQ(opname.regels().size(), 2u);
}

TEST(Voortgang, PercentOfTheBurningRound) {
    Staat s;
    s.phase = Fase::Burning;
    const std::int64_t start = 1'700'000'000'000;
    s.roundStartedAt = start;
    s.roundEndsAt = start + 1'500'000;
    struct Geval {
        std::int64_t nu, procent;
    } gevallen[] = {
        {start + 60'000, 4}, {start + 15'000, 1}, {start + 1'499'999, 99}, {start + 1'500'000, -1},
        {start - 5'000, 0},  {start, 0},
    };
    // Percentages are cut off, not rounded: 1,499,999 of 1,500,000 ms gives 99. From the end
    // onward the answer is -1, for no running round, while a time before the start counts as 0.
    for (const auto& g : gevallen) EXPECT_EQ(voortgang_procent(s, g.nu), g.procent) << g.nu - start;
    s.roundStartedAt = INT64_MIN;
    s.roundEndsAt = INT64_MAX;
    // The length of this round is 2^64 - 1 ms, more than a signed 64-bit number holds. Zero lies
    // halfway, hence 50.
    EXPECT_EQ(voortgang_procent(s, 0), 50);  // no overflow on extreme stored times
    s.roundStartedAt = 10;
    s.roundEndsAt = 10;
    // A round without length has no percentage; the answer -1 also avoids a division by zero.
    EXPECT_EQ(voortgang_procent(s, 5), -1);
    s.roundEndsAt.reset();
    EXPECT_EQ(voortgang_procent(s, 5), -1);
}

TEST(Achtergrond, NoTaskOutlivesTheShell) {
    // A shell that ends right after start-up: the tasks still under way end
    // first (the sanitizer build sees any touch of a destroyed shell).
    for (int i = 0; i < 20; ++i) {
        auto s = std::make_unique<NepSchil>();
        // The shell is destroyed straight after this call, so over twenty rounds the task can be
        // caught at different points of its work.
        toon_hoofdvenster_apart(*s);
        s.reset();
    }

    // A task that waits wakes at once when the shell ends, does nothing more,
    // and has ended by the time the shell is gone.
    auto s = std::make_unique<NepSchil>();
    // Written by the task and read here, hence atomic. The task holds them by reference, so it
    // must have ended before the test returns.
    std::atomic<bool> wakker{false}, verder{false}, klaar{false};
    // The lambda keeps its own copy of taken, so the task need not go through the shell while that
    // is being destroyed.
    op_achtergrond(*s, "zindra-proef", [&, taken = s->omgeving().taken](std::stop_token st) {
        wakker = true;
        // An early wake must make slaap answer false, so verder stays false unless the full 30
        // seconds went by.
        if (taken->slaap(st, std::chrono::seconds(30))) verder = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // still busy while the shell goes
        klaar = true;
    });
    // Waits up to about a second for the task to start, so that the shell ends while it is under
    // way.
    for (int i = 0; i < 200 && !wakker; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto t0 = std::chrono::steady_clock::now();
    s.reset();
    // Five seconds is far below the 30 second sleep, so passing means the sleep was cut short.
    // klaar then proves that the destruction also waited out the 50 ms of work after it.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_TRUE(klaar);
    EXPECT_TRUE(wakker);
    EXPECT_FALSE(verder);
}
