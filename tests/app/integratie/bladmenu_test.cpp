/*
 * Follows the tray menu from state to effect: which lines a menu state gives, which parts must be
 * redrawn when it changes, and what the flame button and the other entries then do. The first two
 * tests compare values only. The button test works straight on a fresh shared state, while the
 * last one goes through a recording shell and polls for results. There the order of steps matters,
 * since a burning round must first block stopping and then be taken away again.
 */
#include "app/integratie/bladmenu.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/integratie/afsluiten.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/basis/looptijd.hpp"
#include "tests/steun/nepschil.hpp"
#include "tests/app/hulp/omgeving.hpp"

using namespace zindra::app;
using namespace zindra::app::toestand;
using namespace zindra::app::integratie;
using namespace std::chrono_literals;
namespace kern = zindra::kern;
using zindra::schil::NepSchil;

namespace {

// The starting point for the tests: a flame that can be lit. Stop, bijwerken and titel keep their
// defaults, so the menu ends with a "Stop Zindra" that can be chosen and offers no update.
toestand::MenubalkStand stand() {
    toestand::MenubalkStand s;
    s.tooltip = "Zindra · De vlam wacht op jou";
    s.status = "De vlam wacht op jou";
    s.knop = "Ontsteek de vlam · 25 min";
    s.knopSoort = toestand::KnopSoort::Ontsteek;
    return s;
}

// Tries at most 300 times with 10 ms between tries, so it gives up after about three seconds. The
// condition runs on the test's own thread and may run many times, so it should only look and
// change nothing.
template <class F>
bool wacht_op(F f) {
    for (int i = 0; i < 300; ++i) {
        if (f()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

}  // namespace

TEST(Bladmenu, LinesFollowTheState) {
    using R = std::vector<BladRegel>;
    // A default-made line is the separator.
    const BladRegel scheiding{};
    auto s = stand();
    EXPECT_EQ(bladmenu_regels(s), (R{{"status", "De vlam wacht op jou", false}, scheiding,
                                     {"knop", "Ontsteek de vlam · 25 min", true}, {"open", "Open Zindra", true},
                                     scheiding, {"stop", "Stop Zindra", true}}));

    // A burning round: no action line, stopping waits and cannot be chosen.
    s.status = "De vlam brandt · nog 24 min";
    // An empty text removes the button line altogether. The kind alone does not: further down a
    // text with kind Niets keeps its line, disabled.
    s.knop.clear();
    s.knopSoort = toestand::KnopSoort::Niets;
    // A text here replaces "Stop Zindra" and also makes the line impossible to choose.
    s.stop = "Stoppen kan na je ronde";
    EXPECT_EQ(bladmenu_regels(s), (R{{"status", "De vlam brandt · nog 24 min", false}, scheiding,
                                     {"open", "Open Zindra", true}, scheiding,
                                     {"stop", "Stoppen kan na je ronde", false}}));

    // Chips drive the flame: the line stays but is disabled; an update is offered.
    s = stand();
    s.knop = "Tik je chip met je telefoon";
    s.knopSoort = toestand::KnopSoort::Niets;
    s.bijwerken = "Werk bij naar versie 1.2.0…";
    EXPECT_EQ(bladmenu_regels(s), (R{{"status", "De vlam wacht op jou", false}, scheiding,
                                     {"knop", "Tik je chip met je telefoon", false}, {"open", "Open Zindra", true},
                                     {"bijwerken", "Werk bij naar versie 1.2.0…", true}, scheiding,
                                     {"stop", "Stop Zindra", true}}));
}

TEST(Bladmenu, OnlyWhatChangedIsTouched) {
    auto oud = stand();
    // Without an earlier state nothing has been shown yet, so all three parts count as changed:
    // title, tooltip and menu lines, in that order.
    EXPECT_EQ(blad_wijziging(oud, std::nullopt), (BladWijziging{true, true, true}));
    EXPECT_EQ(blad_wijziging(oud, oud), (BladWijziging{}));
    auto n = oud;
    n.titel = "24:05";
    n.aftellen = true;  // not shown by the item
    EXPECT_EQ(blad_wijziging(n, oud), (BladWijziging{true, false, false}));
    n = oud;
    n.tooltip = "Zindra · iets anders";
    EXPECT_EQ(blad_wijziging(n, oud), (BladWijziging{false, true, false}));
    // Each function changes one field that the menu lines are built from, and each must raise the
    // third flag alone.
    for (auto wijzig : std::initializer_list<void (*)(MenubalkStand&)>{
             [](toestand::MenubalkStand& m) { m.status = "x"; }, [](toestand::MenubalkStand& m) { m.knop.clear(); },
             [](toestand::MenubalkStand& m) { m.knopSoort = toestand::KnopSoort::Niets; }, [](toestand::MenubalkStand& m) { m.stop = "x"; },
             [](toestand::MenubalkStand& m) { m.bijwerken = "x"; }}) {
        // Starts again from the old state, so that one change cannot hide behind the one before
        // it.
        n = oud;
        wijzig(n);
        EXPECT_EQ(blad_wijziging(n, oud), (BladWijziging{false, false, true}));
    }
}

TEST(Bladknop, LightsCollectsOrLeavesTheFlameAlone) {
    // One press of the button: the phase and conditions it meets, and in daarna the phase it must
    // leave behind. Where fase and daarna are equal, the press must do nothing.
    struct Geval {
        const char* naam;
        kern::Fase fase;
        bool chips, installeren;
        kern::Fase daarna;
    };
    const Geval gevallen[] = {
        {"aan de haard", kern::Fase::AtHearth, false, false, kern::Fase::Burning},
        {"gedragen", kern::Fase::Carried, false, false, kern::Fase::Burning},
        {"tijdens installeren", kern::Fase::AtHearth, false, true, kern::Fase::AtHearth},
        {"chips beslissen", kern::Fase::AtHearth, true, false, kern::Fase::AtHearth},
        {"brandt", kern::Fase::Burning, false, false, kern::Fase::Burning},
        {"beloning wacht", kern::Fase::AwaitingHearth, false, false, kern::Fase::AtHearth},
        {"beloning wacht, chips", kern::Fase::AwaitingHearth, true, false, kern::Fase::AwaitingHearth},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.naam);
        // Declared before the environment, which is given a reference to it, so that it is
        // destroyed after it. Both are new for each case, so no round or phase carries over.
        basis::Looptijd looptijd;
        zindra::proef::ProefOmgeving proef(looptijd);
        proef.gedeeld.verander([&](toestand::Toestand& t, kern::Moment nu) {
            auto& s = t.werkstaat.staat;
            s.phase = g.fase;
            // A burning round gets an end that still lies ahead, so it has not already run out
            // when the button is pressed.
            if (g.fase == kern::Fase::Burning) s.roundEndsAt = nu + 600'000;
            // The chip cases set the strict setting and a known role together, so they do not tell
            // what either would do alone.
            if (g.chips) {
                s.config.strictChips = true;
                s.knownRoles = {"haard"};
            }
            if (g.installeren) t.bijwerken.stand = toestand::BijwerkStand::Installeren;
        });
        std::int64_t rondes = 0;
        // The result is read straight after this call without polling, so the press must have
        // changed the state by the time it returns.
        bladknop(proef.gedeeld);
        // The phase is returned and the count goes out through the captured variable, so both come
        // from a single reading of the state.
        auto fase = proef.gedeeld.lees([&](const toestand::Toestand& t) {
            rondes = t.werkstaat.staat.totalRounds;
            return t.werkstaat.staat.phase;
        });
        EXPECT_EQ(fase, g.daarna);
        // Collecting a waiting reward is what counts a round: AwaitingHearth without chips goes
        // from 0 to 1. Lighting the flame leaves the count at 0, and so does a press that is held
        // back by chips.
        EXPECT_EQ(rondes, g.fase == kern::Fase::AwaitingHearth && !g.chips ? 1 : 0);
        looptijd.wacht();
    }
}

TEST(BijBladmenu, OpenShowsStopEndsOrExplainsAndUpdateOpensItsSettings) {
    basis::Looptijd looptijd;
    zindra::proef::ProefOmgeving proef(looptijd);
    NepSchil s;
    // The shell gets a copy of the handle while the test goes on changing proef.gedeeld. The stop
    // checks below rely on both reaching the same state.
    s.omgeving().gedeeld = std::make_shared<toestand::Gedeeld>(proef.gedeeld);
    s.omgeving().afsluiten_bewaakt = true;

    bij_bladmenu(s, "status");  // ignored
    bij_bladmenu(s, "onbekend");
    // There is no event to poll for when nothing should happen, so a short fixed pause gives an
    // unwanted action time to show up.
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(s.handelingen().empty());

    bij_bladmenu(s, "open");
    // Shown and brought to the front: its thread has done all it does.
    EXPECT_TRUE(wacht_op([&] {
        auto h = s.handelingen();
        return std::find(h.begin(), h.end(), "vooraan hoofd") != h.end();
    }));
    EXPECT_TRUE(s.is_zichtbaar("hoofd"));

    bij_bladmenu(s, "bijwerken");
    EXPECT_TRUE(wacht_op([&] {
        for (const auto& e : s.gebeurtenissen())
            if (e.naam == "open" && e.payload == R"({"scherm":"instellingen","actie":"bijwerken"})") return true;
        return false;
    }));

    // While a round burns the program stays and says why.
    proef.gedeeld.verander([](toestand::Toestand& t, kern::Moment nu) {
        // Phase and end time change in one call, here and where the round is taken away below, so
        // that the two keep matching.
        t.werkstaat.staat.phase = kern::Fase::Burning;
        t.werkstaat.staat.roundEndsAt = nu + 600'000;
    });
    bij_bladmenu(s, "stop");
    EXPECT_TRUE(wacht_op([&] {
        for (const auto& e : s.gebeurtenissen())
            if (e.naam == "bericht" && e.payload == R"({"tekst":"Stoppen kan na je ronde.","stijl":"waarschuwing"})")
                return true;
        return false;
    }));
    // Looked at only after the message has arrived, when the request is known to have been
    // answered with a refusal.
    EXPECT_TRUE(s.stops().empty());

    proef.gedeeld.verander([](toestand::Toestand& t, kern::Moment) {
        t.werkstaat.staat.phase = kern::Fase::AtHearth;
        t.werkstaat.staat.roundEndsAt.reset();
    });
    bij_bladmenu(s, "stop");
    // The whole list is compared: exactly one stop, with code 0, so the request refused earlier
    // was not kept and carried out later.
    EXPECT_TRUE(wacht_op([&] { return s.stops() == std::vector<int>{0}; }));
    looptijd.wacht();
}
