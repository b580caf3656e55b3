/*
 * Drives the flame's state machine with chosen moments instead of a clock. Lighting moves the
 * phase to Burning, a tick at the end moves it to AwaitingHearth, and collecting brings it back to
 * AtHearth with credit and a pause; that credit pays for scroll sessions, while schema mode hands
 * out keys. The calls change the state inside a Werkstaat and append to two queues, gevolgen for
 * messages and notifications and feiten for countable facts. The queues grow until emptied, so the
 * tests take or clear them between steps to see what a single call added.
 */
#include "kern/vlam.hpp"

#include <gtest/gtest.h>

#include "kern/kalender.hpp"
#include "kern/reken.hpp"
#include "tijd_hulp.hpp"

using namespace zindra::kern;
using namespace zindra::kern::test;

namespace {

// Shared start for the tests: one working record in a zone one hour ahead of UTC, so t0 is 11:00
// local time on 2026-12-14, the day key used in the expected stats. Cases that need a fresh record
// make their own Werkstaat and copy this zone into it.
class Vlam : public ::testing::Test {
protected:
    Werkstaat ws;
    std::shared_ptr<VasteBron> bron = std::make_shared<VasteBron>();
    // A reference into ws, so it must be declared after ws; changes made through either name are
    // seen by both.
    Staat& s = ws.staat;
    // Monday 14 December 2026, 10:00 UTC, in a fixed UTC+1 zone.
    const Moment t0 = utc(2026, 12, 14, 10);

    void SetUp() override {
        ws.tijdzone = Tijdzone::vast(3600);
        ws.bron = bron;
    }

    // Taking the queue also empties it, so the next check sees only what was added since.
    std::vector<Gevolg> neem_gevolgen() { return std::exchange(ws.gevolgen, {}); }
    std::vector<Feit> neem_feiten() { return std::exchange(ws.feiten, {}); }

    // Lights, ticks to the end and collects one round; returns the celebration.
    Feest volle_ronde(Moment& nu) {
        // The phase must allow lighting here. A pause still running from the round before does not
        // stop it, which lets the caller chain rounds back to back.
        EXPECT_TRUE(ontsteek(ws, nu));
        // Moves the caller's clock to the round's end, so the next round starts where this one
        // stopped.
        nu = *s.roundEndsAt;
        tik(ws, nu);
        // Drops the message and notification of the round's end; the celebration is then the first
        // effect that collecting queues, and std::get throws if it is not.
        ws.gevolgen.clear();
        tel_ronde(ws, nu);
        Feest f = std::get<Feest>(ws.gevolgen.at(0));
        ws.gevolgen.clear();
        return f;
    }
};

// Returns the variant type rather than Bericht, so messages and notifications can stand together
// in one expected list. Those lists are compared in order.
Gevolg bericht(const char* tekst, BerichtStijl stijl) { return Bericht{tekst, stijl}; }
Gevolg melding(const char* titel, const char* tekst, MeldingSoort soort) { return Melding{titel, tekst, soort}; }

}  // namespace

TEST_F(Vlam, RoundFromLightingToPause) {
    // Two rounds already stand for today, so this one is announced as round 3 and the day ends at
    // 50 + 25 = 75 focus minutes and 20 + 10 = 30 earned minutes.
    s.stats["2026-12-14"] = {2, 0, 50, 20, 0, 0};
    ASSERT_TRUE(ontsteek(ws, t0));
    EXPECT_EQ(s.phase, Fase::Burning);
    EXPECT_EQ(s.roundStartedAt, t0);
    EXPECT_EQ(s.roundEndsAt, t0 + 25 * 60'000);
    EXPECT_EQ(s.laatsteRondeStart, t0);
    EXPECT_EQ(s.rondesGezien, std::vector<Moment>{t0});
    EXPECT_EQ(neem_gevolgen(),
              std::vector<Gevolg>{bericht("De vlam brandt. Ronde 3: 25 minuten focus.", BerichtStijl::Succes)});
    EXPECT_FALSE(ontsteek(ws, t0 + 1));  // already burning

    const Moment eind = t0 + 25 * 60'000;
    // One millisecond early the tick does nothing; the end moment itself counts as reached.
    tik(ws, eind - 1);
    EXPECT_EQ(s.phase, Fase::Burning);
    EXPECT_TRUE(ws.gevolgen.empty());

    tik(ws, eind);
    EXPECT_EQ(s.phase, Fase::AwaitingHearth);
    // Both round times are gone once the round waits, so the start needed to name its fact lives
    // on in laatsteRondeStart until collecting clears it.
    EXPECT_FALSE(s.roundEndsAt || s.roundStartedAt);
    EXPECT_EQ(neem_gevolgen(), (std::vector<Gevolg>{
                                   bericht("Ronde klaar! Haal je beloning op.", BerichtStijl::Succes),
                                   melding("Ronde klaar 🔥", "Haal je beloning op in Zindra.", MeldingSoort::Ronde),
                               }));
    EXPECT_FALSE(ontsteek(ws, eind));  // waiting at the hearth

    // Collected one second after the end: the pause runs from the moment of collecting, not from
    // the end of the round.
    tel_ronde(ws, eind + 1000);
    EXPECT_EQ(s.phase, Fase::AtHearth);
    EXPECT_EQ(s.laatsteRondeStart, std::nullopt);
    EXPECT_EQ(s.streak, 1);
    EXPECT_EQ(s.totalRounds, 1);
    EXPECT_EQ(s.tegoedSeconds, 600);
    EXPECT_EQ(s.stats["2026-12-14"], (DagStats{3, 0, 75, 30, 0, 0}));
    EXPECT_EQ(s.pauseEndsAt, eind + 1000 + 5 * 60'000);
    // The fact carries what this round adds, not the day's totals: 1 round, 25 focus minutes, 10
    // earned minutes, 600 seconds of credit. Its name comes from the round's start, so collecting
    // the same round elsewhere gives the same name and a receiver can count it once.
    Feit verwacht{"r:" + std::to_string(t0), "2026-12-14", {1, 0, 25, 10, 0, 0}, 600, 1};
    EXPECT_EQ(neem_feiten(), std::vector<Feit>{verwacht});
    EXPECT_EQ(neem_gevolgen(), (std::vector<Gevolg>{
                                   Feest{3, 4, 10, false, false},
                                   bericht("Ronde geteld. Pauze: 5 minuten.", BerichtStijl::Succes),
                               }));

    tel_ronde(ws, eind + 2000);  // nothing waits any more
    EXPECT_TRUE(ws.gevolgen.empty() && ws.feiten.empty());

    // The end of a pause queues a notification but no message, unlike the end of a round.
    tik(ws, *s.pauseEndsAt);
    EXPECT_EQ(s.pauseEndsAt, std::nullopt);
    EXPECT_EQ(neem_gevolgen(),
              std::vector<Gevolg>{
                  melding("De vlam is uitgerust", "Pak de vlam voor je volgende ronde.", MeldingSoort::Pauze)});
}

TEST_F(Vlam, HearthRoleChangesTheRoundEndTexts) {
    // With both roles known the texts send the user to the hearth. The round is also lit from
    // Carried here, and a tick five seconds late still brings the notification.
    s.knownRoles = {"bureau", "haard"};
    s.phase = Fase::Carried;
    ASSERT_TRUE(ontsteek(ws, t0));
    ws.gevolgen.clear();
    tik(ws, *s.roundEndsAt + 5000);
    EXPECT_EQ(neem_gevolgen(),
              (std::vector<Gevolg>{
                  bericht("Ronde klaar! Breng de vlam naar de haard.", BerichtStijl::Succes),
                  melding("Ronde klaar 🔥", "Breng de vlam naar de haard voor je pauze.", MeldingSoort::Ronde),
              }));
}

// Eight rounds in a row on one day, 25 minutes each, ending at 14:20 local time. Rounds 4 and 8
// give the long pause; with a goal of 3, round 3 alone reports the goal, because the day of the
// celebration is remembered.
TEST_F(Vlam, LongPauseEveryFourthRoundAndGoalOncePerDay) {
    s.config.dailyGoal = 3;
    s.config.slotModus = SlotModus::Schema;
    Moment nu = t0;
    for (int ronde = 1; ronde <= 8; ++ronde) {
        Feest f = volle_ronde(nu);
        EXPECT_EQ(f.rondesVandaag, ronde);
        EXPECT_EQ(f.langePauze, ronde % 4 == 0) << ronde;
        EXPECT_EQ(f.doelGehaald, ronde == 3) << ronde;
        EXPECT_EQ(f.verdiendeMinuten, 0);  // schema mode earns nothing
        EXPECT_EQ(s.pauseEndsAt, nu + (ronde % 4 == 0 ? 15 : 5) * 60'000);
        if (ronde == 4) {
            // Lights round 5 just to read its text, then forces the phase back so the loop can
            // light it again. Lighting counts nothing by itself, so the next pass still collects
            // round 5.
            ontsteek(ws, nu);
            EXPECT_EQ(std::get<Bericht>(ws.gevolgen.back()).tekst, "De vlam brandt. Ronde 5: 25 minuten focus.");
            s.phase = Fase::AtHearth;
            ws.gevolgen.clear();
        }
    }
    EXPECT_EQ(s.tegoedSeconds, 0);
    EXPECT_EQ(s.lastGoalCelebrationDay, "2026-12-14");

    // The fourth round's own text, then the next day's goal is celebrated anew.
    s.stats.clear();
    // Sets the day's count to 3, which makes the next round the fourth of the day although it is
    // the ninth collected in this test: the long pause follows the day's count, not the run of
    // rounds.
    s.stats["2026-12-14"].rounds = 3;
    ontsteek(ws, nu);
    tik(ws, *s.roundEndsAt);
    ws.gevolgen.clear();
    // Collecting depends on the phase, not on the clock: nu still lies before the end that was
    // just ticked, and the round is counted all the same.
    tel_ronde(ws, nu);
    // Index 0 holds the celebration; the pause text follows it.
    EXPECT_EQ(ws.gevolgen.at(1), bericht("Vier rondes! Lange pauze: 15 minuten.", BerichtStijl::Succes));

    nu = utc(2026, 12, 15, 9);
    s.stats.clear();
    // Two rounds plus this one reach the goal of 3 on a day that differs from the remembered one,
    // so the goal is reported again.
    s.stats["2026-12-15"].rounds = 2;
    EXPECT_TRUE(volle_ronde(nu).doelGehaald);
    EXPECT_EQ(s.lastGoalCelebrationDay, "2026-12-15");
}

// A stored length of 0 burns for one minute, and the text then uses the singular.
TEST_F(Vlam, ShortestRoundAndRoundWithUnknownStart) {
    s.config.focusMinutes = 0;
    ASSERT_TRUE(ontsteek(ws, t0));
    EXPECT_EQ(s.roundEndsAt, t0 + 60'000);
    EXPECT_EQ(std::get<Bericht>(ws.gevolgen.back()).tekst, "De vlam brandt. Ronde 1: 1 minuut focus.");
    tik(ws, t0 + 60'000);
    // Without a start the fact cannot be named after it, so its name is built from the moment of
    // collecting and a random number in hex, which keeps two such rounds apart.
    s.laatsteRondeStart.reset();  // a round that came from another device
    bron->getal = 0x0f00;
    tel_ronde(ws, t0 + 60'000);
    ASSERT_EQ(ws.feiten.size(), 1u);
    EXPECT_EQ(ws.feiten[0].id, "x:" + std::to_string(t0 + 60'000) + ":f00");
    EXPECT_EQ(ws.feiten[0].som.focusMinutes, 0);  // the stored length, not the minute it lasted
}

// Stored values can be anything an int64 holds, so the sums must stop at the limits instead of
// overflowing, which would be undefined behaviour for signed numbers. The round count stays at
// i64_max; that leaves 3 when divided by 4, so the short pause is the one used.
TEST_F(Vlam, StoredExtremesSaturate) {
    s.config.focusMinutes = i64_max;
    s.config.earnMinutes = i64_max;
    s.config.shortBreakMinutes = i64_min;
    s.stats["2026-12-14"] = {i64_max, 0, i64_max, 0, 0, 0};
    ASSERT_TRUE(ontsteek(ws, t0));
    EXPECT_EQ(s.roundEndsAt, i64_max);
    // The saturated end would never come, so it is pulled back to let the tick finish the round.
    s.roundEndsAt = t0;
    tik(ws, t0);
    tel_ronde(ws, t0);
    EXPECT_EQ(s.tegoedSeconds, i64_max);
    EXPECT_EQ(s.stats["2026-12-14"].rounds, i64_max);
    // The pause length saturates at i64_min; adding the positive t0 to it stays within range.
    EXPECT_EQ(s.pauseEndsAt, t0 + i64_min);  // a negative pause is already over
}

TEST_F(Vlam, NotificationsOlderThanTwoMinutesAreDropped) {
    for (auto [te_laat, gemeld] : {std::pair{Moment{120'000}, true}, {120'001, false}}) {
        Werkstaat w;
        w.tijdzone = ws.tijdzone;
        ontsteek(w, t0);
        w.gevolgen.clear();
        // Exactly 120,000 ms late still gives message and notification, 2 effects; one millisecond
        // later only the message is left.
        tik(w, *w.staat.roundEndsAt + te_laat);
        EXPECT_EQ(w.staat.phase, Fase::AwaitingHearth);
        ASSERT_EQ(w.gevolgen.size(), gemeld ? 2u : 1u) << te_laat;
        EXPECT_TRUE(std::holds_alternative<Bericht>(w.gevolgen[0]));  // the message always comes
    }
}

// A slice costs at most 300 seconds and needs at least 60 seconds of credit: 59 opens nothing, 60
// is spent whole, and 1000 leaves 700.
TEST_F(Vlam, SpendingSlices) {
    struct Geval {
        const char* naam;
        std::int64_t tegoed;
        PlakUitslag uitslag;
        std::int64_t tegoed_na;
    } gevallen[] = {
        {"59 s", 59, plak::Niets{}, 59},
        {"60 s", 60, plak::Geopend{t0 + 60'000, 60}, 0},
        {"1000 s", 1000, plak::Geopend{t0 + 300'000, 300}, 700},
    };
    for (const auto& g : gevallen) {
        Werkstaat w;
        w.staat.tegoedSeconds = g.tegoed;
        EXPECT_EQ(verzilver_plak(w, t0), g.uitslag) << g.naam;
        EXPECT_EQ(w.staat.tegoedSeconds, g.tegoed_na) << g.naam;
    }

    s.tegoedSeconds = 1000;
    ASSERT_EQ(verzilver_plak(ws, t0), (PlakUitslag{plak::Geopend{t0 + 300'000, 300}}));
    EXPECT_EQ(s.sessiesGezien, std::vector<Moment>{t0});
    // Opening records only the credit taken, without a day or minutes. The minutes are counted by
    // a second fact when the session closes, since only then is it known how long it lasted.
    EXPECT_EQ(neem_feiten(), (std::vector<Feit>{{"s:" + std::to_string(t0), std::nullopt, {}, -300, 0}}));
    EXPECT_TRUE(ws.gevolgen.empty());
    // Asking again while a slice is open returns the running end and costs nothing.
    EXPECT_EQ(verzilver_plak(ws, t0 + 5), PlakUitslag{plak::AlOpen{t0 + 300'000}});
    EXPECT_EQ(s.tegoedSeconds, 700);

    // A session that ran out but was not ticked yet is closed first.
    Moment later = t0 + 400'000;
    // The old session ended at t0 + 300 s, so closing it gives nothing back and books 5 minutes
    // before the new slice is paid: 700 - 300 = 400. The closing fact therefore comes first in the
    // queue.
    EXPECT_EQ(verzilver_plak(ws, later), (PlakUitslag{plak::Geopend{later + 300'000, 300}}));
    ASSERT_EQ(ws.feiten.size(), 2u);
    EXPECT_EQ(ws.feiten[0].id, "f:" + std::to_string(t0));
    EXPECT_EQ(ws.feiten[0].som.spentMinutes, 5);
    EXPECT_EQ(s.tegoedSeconds, 400);

    Werkstaat brandt;
    brandt.staat.tegoedSeconds = 1000;
    ontsteek(brandt, t0);
    // A burning round is refused with an answer of its own, so the caller can tell it from a lack
    // of credit.
    EXPECT_EQ(verzilver_plak(brandt, t0 + 1), PlakUitslag{plak::VlamBrandt{}});
    Werkstaat schema;
    schema.staat.tegoedSeconds = 1000;
    schema.staat.config.slotModus = SlotModus::Schema;
    EXPECT_EQ(verzilver_plak(schema, t0), PlakUitslag{plak::Niets{}});
}

// The planned session is 300 seconds long. What was not left over is booked in minutes, rounded to
// the nearest: 200 s left means 100 s used, which becomes 2 minutes, and 59 s left means 241 s,
// which becomes 4.
TEST_F(Vlam, ClosingASessionEarly) {
    struct Geval {
        const char* naam;
        SlotModus modus;
        std::uint64_t rest;
        std::int64_t s_minuten, terug;
        Gevolg bericht;
    } gevallen[] = {
        {"earn, 200 s left", SlotModus::Verdienen, 200, 2, 200,
         bericht("Gestopt: 3 min terug in je tegoed. Het slot is weer dicht.", BerichtStijl::Succes)},
        {"earn, 59 s left", SlotModus::Verdienen, 59, 4, 59,
         bericht("Scroll-tijd voorbij. Het slot is weer dicht.", BerichtStijl::Info)},
        // More than was planned never comes back.
        {"earn, rest beyond plan", SlotModus::Verdienen, UINT64_MAX, 0, 300,
         bericht("Gestopt: 5 min terug in je tegoed. Het slot is weer dicht.", BerichtStijl::Succes)},
        {"schema, 200 s left", SlotModus::Schema, 200, 2, 0, bericht("Gestopt. Het slot is weer dicht.", BerichtStijl::Info)},
        {"schema, ran out", SlotModus::Schema, 0, 5, 0,
         bericht("Sleutel verlopen. Het slot is weer dicht.", BerichtStijl::Info)},
    };
    for (const auto& g : gevallen) {
        Werkstaat w;
        w.tijdzone = ws.tijdzone;
        w.staat.config.slotModus = g.modus;
        w.staat.scrollStartedAt = t0;
        w.staat.scrollEndsAt = t0 + 300'000;
        // The rest is given by the caller and is not worked out from the moment, which stays the
        // same in these cases. In earn mode it returns to the credit, capped at the planned 300
        // seconds; in schema mode nothing returns.
        sluit_sessie(w, t0 + 100'000, g.rest);
        EXPECT_FALSE(w.staat.scrollStartedAt || w.staat.scrollEndsAt) << g.naam;
        EXPECT_EQ(w.staat.tegoedSeconds, g.terug) << g.naam;
        EXPECT_EQ(w.staat.stats["2026-12-14"].spentMinutes, g.s_minuten) << g.naam;
        ASSERT_EQ(w.feiten.size(), 1u);
        // The fact is named after the session's start and carries the same refund that went into
        // the credit, so state and fact agree. With 59 seconds left the refund is still made,
        // though the text mentions no minutes.
        EXPECT_EQ(w.feiten[0], (Feit{"f:" + std::to_string(t0), "2026-12-14", {0, 0, 0, 0, g.s_minuten, 0}, g.terug, 0}))
            << g.naam;
        EXPECT_EQ(w.gevolgen, std::vector<Gevolg>{g.bericht}) << g.naam;
    }

    // No entry for the day may appear either, so a needless call leaves the state as it was.
    sluit_sessie(ws, t0, 10);  // no session: nothing at all
    EXPECT_TRUE(ws.feiten.empty() && ws.gevolgen.empty() && s.stats.empty());
}

TEST_F(Vlam, SessionEndsOnTheTick) {
    for (SlotModus modus : {SlotModus::Verdienen, SlotModus::Schema}) {
        Werkstaat w;
        w.tijdzone = ws.tijdzone;
        w.staat.config.slotModus = modus;
        w.staat.tegoedSeconds = 500;
        // Opening takes the seconds from the credit in both modes, 500 - 120 = 380; whether a
        // session may be opened is decided by the calls that lead here.
        open_sessie(w, t0, 120);
        w.feiten.clear();
        tik(w, t0 + 119'999);
        EXPECT_TRUE(w.gevolgen.empty());
        // At the exact end nothing is left to refund, so the credit stays at 380 and the full 120
        // seconds are booked as 2 minutes.
        tik(w, t0 + 120'000);
        EXPECT_EQ(w.staat.scrollEndsAt, std::nullopt);
        EXPECT_EQ(w.staat.tegoedSeconds, 380);
        EXPECT_EQ(w.staat.stats["2026-12-14"].spentMinutes, 2);
        std::vector<Gevolg> verwacht =
            modus == SlotModus::Schema
                ? std::vector<Gevolg>{bericht("Sleutel verlopen. Het slot is weer dicht.", BerichtStijl::Info),
                                      melding("Sleutel verlopen", "Het slot is weer dicht.", MeldingSoort::Scroll)}
                : std::vector<Gevolg>{
                      bericht("Scroll-tijd voorbij. Het slot is weer dicht.", BerichtStijl::Info),
                      melding("Scroll-tijd is op", "Het slot is weer dicht. Verdien meer met een focusronde.",
                              MeldingSoort::Scroll)};
        EXPECT_EQ(w.gevolgen, verwacht);
    }
}

TEST_F(Vlam, ModeChangeClosesTheSessionAsItWasOpened) {
    // A paid slice, 120 s into 300 s, when earn mode becomes schema mode: the
    // unused 180 s return, whether the caller switched the mode before or after.
    for (bool al_gewisseld : {false, true}) {
        Werkstaat w;
        w.tijdzone = ws.tijdzone;
        w.staat.tegoedSeconds = 300;
        // Pays the whole credit, so what stands there after closing is the refund alone.
        open_sessie(w, t0, 300);
        if (al_gewisseld) w.staat.config.slotModus = SlotModus::Schema;
        // The mode passed in decides the refund, not the one in the config: 300 - 120 = 180
        // seconds come back in both passes. The config must keep the mode the caller gave it,
        // which is checked below.
        sluit_sessie_onder_modus(w, SlotModus::Verdienen, t0 + 120'000);
        EXPECT_EQ(w.staat.tegoedSeconds, 180);
        EXPECT_EQ(w.staat.scrollEndsAt, std::nullopt);
        EXPECT_EQ(w.staat.config.slotModus, al_gewisseld ? SlotModus::Schema : SlotModus::Verdienen);
        EXPECT_EQ(w.gevolgen.back(),
                  bericht("Gestopt: 3 min terug in je tegoed. Het slot is weer dicht.", BerichtStijl::Succes));
    }
    // A free key when schema mode becomes earn mode never turns into credit.
    s.config.slotModus = SlotModus::Verdienen;
    s.scrollStartedAt = t0;
    s.scrollEndsAt = t0 + 300'000;
    // The config already says earn mode, but the session was opened under schema mode. The 240
    // seconds left are dropped and the one minute used is booked.
    sluit_sessie_onder_modus(ws, SlotModus::Schema, t0 + 60'000);
    EXPECT_EQ(s.tegoedSeconds, 0);
    EXPECT_EQ(ws.feiten.at(0).tg, 0);
    EXPECT_EQ(ws.feiten.at(0).som.spentMinutes, 1);
    EXPECT_EQ(ws.gevolgen.back(), bericht("Gestopt. Het slot is weer dicht.", BerichtStijl::Info));
    EXPECT_EQ(s.config.slotModus, SlotModus::Verdienen);

    // Without a session there is nothing to close.
    Werkstaat leeg;
    sluit_sessie_onder_modus(leeg, SlotModus::Verdienen, t0);
    EXPECT_TRUE(leeg.feiten.empty() && leeg.gevolgen.empty());
}

// A linked device leaves the net on even after the moment has passed. Unlinked, the tick switches
// it off from the set moment onward, clears that moment and queues nothing.
TEST_F(Vlam, SafetyNetSwitchesOffOnlyWhileUnlinked) {
    s.config.vangnet = true;
    s.vangnetUitVanaf = t0;
    ws.gekoppeld = true;
    tik(ws, t0 + 10);
    EXPECT_TRUE(s.config.vangnet);
    ws.gekoppeld = false;
    tik(ws, t0 - 1);
    EXPECT_TRUE(s.config.vangnet);
    tik(ws, t0);
    EXPECT_FALSE(s.config.vangnet);
    EXPECT_EQ(s.vangnetUitVanaf, std::nullopt);
    EXPECT_TRUE(ws.gevolgen.empty());
}

// At the end moment the round belongs to the tick, so a round that burned in full can no longer be
// lost by aborting. A refusal must leave the state and both queues untouched.
TEST_F(Vlam, AbortingIsOnlyPossibleWhileTheRoundBurns) {
    struct Geval {
        const char* naam;
        Fase fase;
        OptMoment start, eind;
        Moment nu;
        bool gedoofd;
        const char* feit_id;  // none when nothing aborts
    } gevallen[] = {
        {"brandt", Fase::Burning, t0, t0 + 1'500'000, t0 + 60'000, true, "d:1797242400000"},
        // A start lost to an old data file gets a random name.
        {"brandt, start onbekend", Fase::Burning, std::nullopt, t0 + 1'500'000, t0 + 60'000, true, "x:1797242460000:abc"},
        {"einde bereikt: aan de tik", Fase::Burning, t0, t0 + 1'500'000, t0 + 1'500'000, false, nullptr},
        {"wacht bij de haard", Fase::AwaitingHearth, std::nullopt, std::nullopt, t0, false, nullptr},
        {"gedragen", Fase::Carried, std::nullopt, std::nullopt, t0, false, nullptr},
    };
    for (const auto& g : gevallen) {
        Werkstaat w;
        w.tijdzone = ws.tijdzone;
        // A new source for each case, so the first random number is 0xabc and the expected name
        // does not depend on the order of the cases.
        w.bron = std::make_shared<VasteBron>();
        w.staat.phase = g.fase;
        w.staat.roundStartedAt = g.start;
        w.staat.laatsteRondeStart = g.start;
        w.staat.roundEndsAt = g.eind;
        w.staat.streak = 4;
        w.staat.stats["2026-12-14"].aborted = 1;
        Staat voor = w.staat;
        EXPECT_EQ(doof(w, g.nu), g.gedoofd) << g.naam;
        if (!g.gedoofd) {
            EXPECT_EQ(w.staat, voor) << g.naam;
            EXPECT_TRUE(w.feiten.empty() && w.gevolgen.empty()) << g.naam;
            continue;
        }
        EXPECT_EQ(w.staat.phase, Fase::AtHearth) << g.naam;
        EXPECT_EQ(w.staat.streak, 0) << g.naam;
        EXPECT_FALSE(w.staat.roundStartedAt || w.staat.roundEndsAt || w.staat.laatsteRondeStart) << g.naam;
        // The count goes from 1 to 2 and no focus minutes are booked for the part that burned. The
        // fact below holds only the 1 that was added.
        EXPECT_EQ(w.staat.stats["2026-12-14"], (DagStats{0, 2, 0, 0, 0, 0})) << g.naam;
        EXPECT_EQ(w.feiten, (std::vector<Feit>{{g.feit_id, "2026-12-14", {0, 1, 0, 0, 0, 0}, 0, 0}})) << g.naam;
        EXPECT_EQ(w.gevolgen, std::vector<Gevolg>{bericht("Ronde afgebroken. De vlam is gedoofd; de volgende brandt weer.",
                                                          BerichtStijl::Waarschuwing)})
            << g.naam;
    }
}

TEST_F(Vlam, PuttingTheFlameBackAndSkippingAPauseMoveThePhase) {
    for (Fase f : {Fase::AtHearth, Fase::Burning, Fase::AwaitingHearth}) {
        s.phase = f;
        // Only a carried flame can be put back; from the other phases the call answers false and
        // the phase stays.
        EXPECT_FALSE(leg_terug(ws));
        EXPECT_EQ(s.phase, f);
    }
    s.phase = Fase::Carried;
    EXPECT_TRUE(leg_terug(ws));
    EXPECT_EQ(s.phase, Fase::AtHearth);
    EXPECT_EQ(neem_gevolgen(), std::vector<Gevolg>{bericht("Vlam teruggelegd bij de haard.", BerichtStijl::Info)});

    s.pauseEndsAt = t0;
    sla_pauze_over(s, t0);  // due: the tick ends it, with its notification
    EXPECT_EQ(s.pauseEndsAt, t0);
    // One millisecond before its end the pause is still running, so it can be skipped; with the
    // end cleared, no later tick has a pause to announce.
    sla_pauze_over(s, t0 - 1);
    EXPECT_EQ(s.pauseEndsAt, std::nullopt);
}

// The minutes asked for are raised to at least 1 and held to the credit, so INT64_MAX with 600
// seconds opens 600. Unlike a slice there is no limit of 300 seconds. Schema mode and a session
// already open give the same answer as too little credit.
TEST_F(Vlam, StartingAScrollSessionPaysFromTheCredit) {
    struct Geval {
        const char* naam;
        std::int64_t minuten, tegoed;
        SlotModus modus;
        bool brandt, scroll_open;
        ScrollUitslag uitslag;
        std::int64_t seconden;  // opened
    } gevallen[] = {
        {"vijf minuten", 5, 600, SlotModus::Verdienen, false, false, ScrollUitslag::Geopend, 300},
        {"nul telt als een", 0, 600, SlotModus::Verdienen, false, false, ScrollUitslag::Geopend, 60},
        {"meer dan het tegoed", INT64_MAX, 600, SlotModus::Verdienen, false, false, ScrollUitslag::Geopend, 600},
        {"minder dan een minuut tegoed", 5, 59, SlotModus::Verdienen, false, false, ScrollUitslag::GeenTegoed, 0},
        {"schema", 5, 600, SlotModus::Schema, false, false, ScrollUitslag::GeenTegoed, 0},
        {"al open", 5, 600, SlotModus::Verdienen, false, true, ScrollUitslag::GeenTegoed, 0},
        {"ronde brandt", 5, 600, SlotModus::Verdienen, true, false, ScrollUitslag::VlamBrandt, 0},
    };
    for (const auto& g : gevallen) {
        Werkstaat w;
        w.tijdzone = ws.tijdzone;
        w.staat.tegoedSeconds = g.tegoed;
        w.staat.config.slotModus = g.modus;
        if (g.brandt) ontsteek(w, t0 - 1);
        if (g.scroll_open) w.staat.scrollEndsAt = t0 + 1;
        // Lighting queued its own message; without this the check on refused cases would find it.
        w.gevolgen.clear();
        Staat voor = w.staat;
        EXPECT_EQ(start_scroll(w, t0, g.minuten), g.uitslag) << g.naam;
        // Zero seconds marks the refused cases, where state and queue must stay as they were.
        if (!g.seconden) {
            EXPECT_EQ(w.staat, voor) << g.naam;
            EXPECT_TRUE(w.gevolgen.empty()) << g.naam;
            continue;
        }
        EXPECT_EQ(w.staat.scrollEndsAt, t0 + g.seconden * 1000) << g.naam;
        EXPECT_EQ(w.staat.tegoedSeconds, g.tegoed - g.seconden) << g.naam;
        EXPECT_EQ(std::get<Bericht>(w.gevolgen.at(0)).stijl, BerichtStijl::Succes) << g.naam;
    }

    // Stopping gives back the whole seconds left.
    s.tegoedSeconds = 600;
    ASSERT_EQ(start_scroll(ws, t0, 5), ScrollUitslag::Geopend);
    stop_scroll(ws, t0 + 100'500);
    EXPECT_EQ(s.scrollEndsAt, std::nullopt);
    // 300,000 - 100,500 = 199,500 ms are left, of which 199 whole seconds return to the 300 that
    // were not spent; the half second is lost.
    EXPECT_EQ(s.tegoedSeconds, 300 + 199);
    stop_scroll(ws, t0 + 200'000);  // nothing open: nothing at all
    EXPECT_EQ(s.tegoedSeconds, 499);
}

TEST_F(Vlam, AKeyOpensTheLockAndMakesTheNextOneWait) {
    // Schema mode outside any window: the lock is shut and a key can be had.
    s.config.slotModus = SlotModus::Schema;
    s.config.uitweg = Uitweg::Streng;
    s.config.sleutelMinuten = 10;
    // The wait doubles with each key taken that day and stops growing at 120 minutes. It starts
    // when the key runs out: the first key gives 10 + 15 = 25 minutes until the next. The five
    // keys span 265 minutes from 11:00 local time, so they fall on one day and the count is not
    // reset.
    const std::int64_t wacht[] = {15, 30, 60, 120, 120};  // minutes after the key, by keys taken before
    Moment nu = t0;
    for (std::int64_t genomen = 0; genomen < 5; ++genomen) {
        ASSERT_TRUE(neem_sleutel(ws, nu)) << genomen;
        EXPECT_EQ(s.scrollStartedAt, nu);
        EXPECT_EQ(s.scrollEndsAt, nu + 10 * 60'000);
        EXPECT_EQ(s.volgendeSleutelVanaf, nu + (10 + wacht[genomen]) * 60'000) << genomen;
        EXPECT_EQ(s.stats["2026-12-14"].sleutels, genomen + 1);
        EXPECT_EQ(neem_feiten(), (std::vector<Feit>{{"k:" + std::to_string(nu), "2026-12-14", {0, 0, 0, 0, 0, 1}, 0, 0}}));
        EXPECT_EQ(neem_gevolgen(), std::vector<Gevolg>{bericht("Sleutel: 10 minuten open.", BerichtStijl::Succes)});
        EXPECT_FALSE(neem_sleutel(ws, nu + 1)) << "open session";
        EXPECT_FALSE(neem_sleutel(ws, *s.volgendeSleutelVanaf - 1)) << "still waiting";
        // Closes the session at its end so that none is open for the next key; the wait stays in
        // force.
        stop_scroll(ws, *s.scrollEndsAt);
        ws.gevolgen.clear();
        ws.feiten.clear();
        // The next key is asked for at the very moment it is due, which must already be enough.
        nu = *s.volgendeSleutelVanaf;
    }

    // Sums as the way out: no waiting; a key length below one minute counts as one.
    Werkstaat sommen;
    sommen.staat.config.slotModus = SlotModus::Schema;
    sommen.staat.config.sleutelMinuten = 0;
    ASSERT_TRUE(neem_sleutel(sommen, t0));
    EXPECT_EQ(sommen.staat.scrollEndsAt, t0 + 60'000);
    EXPECT_EQ(sommen.staat.volgendeSleutelVanaf, std::nullopt);

    // Earn mode needs no key.
    Werkstaat verdienen;
    // The refusal leaves no fact and no entry for the day, so an attempt does not count as a key
    // taken.
    EXPECT_FALSE(neem_sleutel(verdienen, t0));
    EXPECT_TRUE(verdienen.feiten.empty() && verdienen.staat.stats.empty());
}

// An id is padded with zeros to 16 digits, so 0xab gets fourteen of them, while hex alone gives no
// leading zeros and still writes one digit for 0.
TEST(Bron, NewIdIsSixteenHexDigits) {
    VasteBron b;
    b.getal = 0xab;
    EXPECT_EQ(nieuw_id(b), "00000000000000ab");
    b.getal = UINT64_MAX;
    EXPECT_EQ(nieuw_id(b), "ffffffffffffffff");
    EXPECT_EQ(hex(0), "0");
}
