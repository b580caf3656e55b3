#include "kern/vlam.hpp"

#include <gtest/gtest.h>

#include "kern/kalender.hpp"
#include "kern/reken.hpp"
#include "tijd_hulp.hpp"

using namespace zindra::kern;
using namespace zindra::kern::test;

namespace {

class Vlam : public ::testing::Test {
protected:
    Werkstaat ws;
    std::shared_ptr<VasteBron> bron = std::make_shared<VasteBron>();
    Staat& s = ws.staat;
    // Monday 14 December 2026, 10:00 UTC, in a fixed UTC+1 zone.
    const Moment t0 = utc(2026, 12, 14, 10);

    void SetUp() override {
        ws.tijdzone = Tijdzone::vast(3600);
        ws.bron = bron;
    }

    std::vector<Gevolg> neem_gevolgen() { return std::exchange(ws.gevolgen, {}); }
    std::vector<Feit> neem_feiten() { return std::exchange(ws.feiten, {}); }

    // Lights, ticks to the end and collects one round; returns the celebration.
    Feest volle_ronde(Moment& nu) {
        EXPECT_TRUE(ontsteek(ws, nu));
        nu = *s.roundEndsAt;
        tik(ws, nu);
        ws.gevolgen.clear();
        tel_ronde(ws, nu);
        Feest f = std::get<Feest>(ws.gevolgen.at(0));
        ws.gevolgen.clear();
        return f;
    }
};

Gevolg bericht(const char* tekst, BerichtStijl stijl) { return Bericht{tekst, stijl}; }
Gevolg melding(const char* titel, const char* tekst, const char* soort) { return Melding{titel, tekst, soort}; }

}  // namespace

TEST_F(Vlam, RoundFromLightingToPause) {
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
    tik(ws, eind - 1);
    EXPECT_EQ(s.phase, Fase::Burning);
    EXPECT_TRUE(ws.gevolgen.empty());

    tik(ws, eind);
    EXPECT_EQ(s.phase, Fase::AwaitingHearth);
    EXPECT_FALSE(s.roundEndsAt || s.roundStartedAt);
    EXPECT_EQ(neem_gevolgen(), (std::vector<Gevolg>{
                                   bericht("Ronde klaar! Haal je beloning op.", BerichtStijl::Succes),
                                   melding("Ronde klaar 🔥", "Haal je beloning op in Zindra.", "ronde"),
                               }));
    EXPECT_FALSE(ontsteek(ws, eind));  // waiting at the hearth

    tel_ronde(ws, eind + 1000);
    EXPECT_EQ(s.phase, Fase::AtHearth);
    EXPECT_EQ(s.laatsteRondeStart, std::nullopt);
    EXPECT_EQ(s.streak, 1);
    EXPECT_EQ(s.totalRounds, 1);
    EXPECT_EQ(s.tegoedSeconds, 600);
    EXPECT_EQ(s.stats["2026-12-14"], (DagStats{3, 0, 75, 30, 0, 0}));
    EXPECT_EQ(s.pauseEndsAt, eind + 1000 + 5 * 60'000);
    Feit verwacht{"r:" + std::to_string(t0), "2026-12-14", {1, 0, 25, 10, 0, 0}, 600, 1};
    EXPECT_EQ(neem_feiten(), std::vector<Feit>{verwacht});
    EXPECT_EQ(neem_gevolgen(), (std::vector<Gevolg>{
                                   Feest{3, 4, 10, false, false},
                                   bericht("Ronde geteld. Pauze: 5 minuten.", BerichtStijl::Succes),
                               }));

    tel_ronde(ws, eind + 2000);  // nothing waits any more
    EXPECT_TRUE(ws.gevolgen.empty() && ws.feiten.empty());

    tik(ws, *s.pauseEndsAt);
    EXPECT_EQ(s.pauseEndsAt, std::nullopt);
    EXPECT_EQ(neem_gevolgen(), std::vector<Gevolg>{melding("De vlam is uitgerust",
                                                           "Pak de vlam voor je volgende ronde.", "pauze")});
}

TEST_F(Vlam, HearthRoleChangesTheRoundEndTexts) {
    s.knownRoles = {"bureau", "haard"};
    s.phase = Fase::Carried;
    ASSERT_TRUE(ontsteek(ws, t0));
    ws.gevolgen.clear();
    tik(ws, *s.roundEndsAt + 5000);
    EXPECT_EQ(neem_gevolgen(), (std::vector<Gevolg>{
                                   bericht("Ronde klaar! Breng de vlam naar de haard.", BerichtStijl::Succes),
                                   melding("Ronde klaar 🔥", "Breng de vlam naar de haard voor je pauze.", "ronde"),
                               }));
}

TEST_F(Vlam, LongPauseEveryFourthRoundAndGoalOncePerDay) {
    s.config.dailyGoal = 3;
    s.config.slotModus = slot_schema;
    Moment nu = t0;
    for (int ronde = 1; ronde <= 8; ++ronde) {
        Feest f = volle_ronde(nu);
        EXPECT_EQ(f.rondesVandaag, ronde);
        EXPECT_EQ(f.langePauze, ronde % 4 == 0) << ronde;
        EXPECT_EQ(f.doelGehaald, ronde == 3) << ronde;
        EXPECT_EQ(f.verdiendeMinuten, 0);  // schema mode earns nothing
        EXPECT_EQ(s.pauseEndsAt, nu + (ronde % 4 == 0 ? 15 : 5) * 60'000);
        if (ronde == 4) {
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
    s.stats["2026-12-14"].rounds = 3;
    ontsteek(ws, nu);
    tik(ws, *s.roundEndsAt);
    ws.gevolgen.clear();
    tel_ronde(ws, nu);
    EXPECT_EQ(ws.gevolgen.at(1), bericht("Vier rondes! Lange pauze: 15 minuten.", BerichtStijl::Succes));

    nu = utc(2026, 12, 15, 9);
    s.stats.clear();
    s.stats["2026-12-15"].rounds = 2;
    EXPECT_TRUE(volle_ronde(nu).doelGehaald);
    EXPECT_EQ(s.lastGoalCelebrationDay, "2026-12-15");
}

TEST_F(Vlam, ShortestRoundAndRoundWithUnknownStart) {
    s.config.focusMinutes = 0;
    ASSERT_TRUE(ontsteek(ws, t0));
    EXPECT_EQ(s.roundEndsAt, t0 + 60'000);
    EXPECT_EQ(std::get<Bericht>(ws.gevolgen.back()).tekst, "De vlam brandt. Ronde 1: 1 minuut focus.");
    tik(ws, t0 + 60'000);
    s.laatsteRondeStart.reset();  // a round that came from another device
    bron->getal = 0x0f00;
    tel_ronde(ws, t0 + 60'000);
    ASSERT_EQ(ws.feiten.size(), 1u);
    EXPECT_EQ(ws.feiten[0].id, "x:" + std::to_string(t0 + 60'000) + ":f00");
    EXPECT_EQ(ws.feiten[0].som.f, 0);  // the stored length, not the minute it lasted
}

TEST_F(Vlam, StoredExtremesSaturate) {
    s.config.focusMinutes = i64_max;
    s.config.earnMinutes = i64_max;
    s.config.shortBreakMinutes = i64_min;
    s.stats["2026-12-14"] = {i64_max, 0, i64_max, 0, 0, 0};
    ASSERT_TRUE(ontsteek(ws, t0));
    EXPECT_EQ(s.roundEndsAt, i64_max);
    s.roundEndsAt = t0;
    tik(ws, t0);
    tel_ronde(ws, t0);
    EXPECT_EQ(s.tegoedSeconds, i64_max);
    EXPECT_EQ(s.stats["2026-12-14"].rounds, i64_max);
    EXPECT_EQ(s.pauseEndsAt, t0 + i64_min);  // a negative pause is already over
}

TEST_F(Vlam, NotificationsOlderThanTwoMinutesAreDropped) {
    for (auto [te_laat, gemeld] : {std::pair{Moment{120'000}, true}, {120'001, false}}) {
        Werkstaat w;
        w.tijdzone = ws.tijdzone;
        ontsteek(w, t0);
        w.gevolgen.clear();
        tik(w, *w.staat.roundEndsAt + te_laat);
        EXPECT_EQ(w.staat.phase, Fase::AwaitingHearth);
        ASSERT_EQ(w.gevolgen.size(), gemeld ? 2u : 1u) << te_laat;
        EXPECT_TRUE(std::holds_alternative<Bericht>(w.gevolgen[0]));  // the message always comes
    }
}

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
    EXPECT_EQ(neem_feiten(), (std::vector<Feit>{{"s:" + std::to_string(t0), std::nullopt, {}, -300, 0}}));
    EXPECT_TRUE(ws.gevolgen.empty());
    EXPECT_EQ(verzilver_plak(ws, t0 + 5), PlakUitslag{plak::AlOpen{t0 + 300'000}});
    EXPECT_EQ(s.tegoedSeconds, 700);

    // A session that ran out but was not ticked yet is closed first.
    Moment later = t0 + 400'000;
    EXPECT_EQ(verzilver_plak(ws, later), (PlakUitslag{plak::Geopend{later + 300'000, 300}}));
    ASSERT_EQ(ws.feiten.size(), 2u);
    EXPECT_EQ(ws.feiten[0].id, "f:" + std::to_string(t0));
    EXPECT_EQ(ws.feiten[0].som.s, 5);
    EXPECT_EQ(s.tegoedSeconds, 400);

    Werkstaat brandt;
    brandt.staat.tegoedSeconds = 1000;
    ontsteek(brandt, t0);
    EXPECT_EQ(verzilver_plak(brandt, t0 + 1), PlakUitslag{plak::VlamBrandt{}});
    Werkstaat schema;
    schema.staat.tegoedSeconds = 1000;
    schema.staat.config.slotModus = slot_schema;
    EXPECT_EQ(verzilver_plak(schema, t0), PlakUitslag{plak::Niets{}});
}

TEST_F(Vlam, ClosingASessionEarly) {
    struct Geval {
        const char* naam;
        SlotModus modus;
        std::uint64_t rest;
        std::int64_t s_minuten, terug;
        Gevolg bericht;
    } gevallen[] = {
        {"earn, 200 s left", slot_verdienen, 200, 2, 200,
         bericht("Gestopt: 3 min terug in je tegoed. Het slot is weer dicht.", BerichtStijl::Succes)},
        {"earn, 59 s left", slot_verdienen, 59, 4, 59,
         bericht("Scroll-tijd voorbij. Het slot is weer dicht.", BerichtStijl::Info)},
        // More than was planned never comes back.
        {"earn, rest beyond plan", slot_verdienen, UINT64_MAX, 0, 300,
         bericht("Gestopt: 5 min terug in je tegoed. Het slot is weer dicht.", BerichtStijl::Succes)},
        {"schema, 200 s left", slot_schema, 200, 2, 0, bericht("Gestopt. Het slot is weer dicht.", BerichtStijl::Info)},
        {"schema, ran out", slot_schema, 0, 5, 0,
         bericht("Sleutel verlopen. Het slot is weer dicht.", BerichtStijl::Info)},
    };
    for (const auto& g : gevallen) {
        Werkstaat w;
        w.tijdzone = ws.tijdzone;
        w.staat.config.slotModus = g.modus;
        w.staat.scrollStartedAt = t0;
        w.staat.scrollEndsAt = t0 + 300'000;
        sluit_sessie(w, t0 + 100'000, g.rest);
        EXPECT_FALSE(w.staat.scrollStartedAt || w.staat.scrollEndsAt) << g.naam;
        EXPECT_EQ(w.staat.tegoedSeconds, g.terug) << g.naam;
        EXPECT_EQ(w.staat.stats["2026-12-14"].spentMinutes, g.s_minuten) << g.naam;
        ASSERT_EQ(w.feiten.size(), 1u);
        EXPECT_EQ(w.feiten[0], (Feit{"f:" + std::to_string(t0), "2026-12-14", {0, 0, 0, 0, g.s_minuten, 0}, g.terug, 0}))
            << g.naam;
        EXPECT_EQ(w.gevolgen, std::vector<Gevolg>{g.bericht}) << g.naam;
    }

    sluit_sessie(ws, t0, 10);  // no session: nothing at all
    EXPECT_TRUE(ws.feiten.empty() && ws.gevolgen.empty() && s.stats.empty());
}

TEST_F(Vlam, SessionEndsOnTheTick) {
    for (SlotModus modus : {slot_verdienen, slot_schema}) {
        Werkstaat w;
        w.tijdzone = ws.tijdzone;
        w.staat.config.slotModus = modus;
        w.staat.tegoedSeconds = 500;
        open_sessie(w, t0, 120);
        w.feiten.clear();
        tik(w, t0 + 119'999);
        EXPECT_TRUE(w.gevolgen.empty());
        tik(w, t0 + 120'000);
        EXPECT_EQ(w.staat.scrollEndsAt, std::nullopt);
        EXPECT_EQ(w.staat.tegoedSeconds, 380);
        EXPECT_EQ(w.staat.stats["2026-12-14"].spentMinutes, 2);
        std::vector<Gevolg> verwacht =
            modus == slot_schema
                ? std::vector<Gevolg>{bericht("Sleutel verlopen. Het slot is weer dicht.", BerichtStijl::Info),
                                      melding("Sleutel verlopen", "Het slot is weer dicht.", "scroll")}
                : std::vector<Gevolg>{bericht("Scroll-tijd voorbij. Het slot is weer dicht.", BerichtStijl::Info),
                                      melding("Scroll-tijd is op",
                                              "Het slot is weer dicht. Verdien meer met een focusronde.", "scroll")};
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
        open_sessie(w, t0, 300);
        if (al_gewisseld) w.staat.config.slotModus = slot_schema;
        sluit_sessie_onder_modus(w, slot_verdienen, t0 + 120'000);
        EXPECT_EQ(w.staat.tegoedSeconds, 180);
        EXPECT_EQ(w.staat.scrollEndsAt, std::nullopt);
        EXPECT_EQ(w.staat.config.slotModus, al_gewisseld ? slot_schema : slot_verdienen);
        EXPECT_EQ(w.gevolgen.back(),
                  bericht("Gestopt: 3 min terug in je tegoed. Het slot is weer dicht.", BerichtStijl::Succes));
    }
    // A free key when schema mode becomes earn mode never turns into credit.
    s.config.slotModus = slot_verdienen;
    s.scrollStartedAt = t0;
    s.scrollEndsAt = t0 + 300'000;
    sluit_sessie_onder_modus(ws, slot_schema, t0 + 60'000);
    EXPECT_EQ(s.tegoedSeconds, 0);
    EXPECT_EQ(ws.feiten.at(0).tg, 0);
    EXPECT_EQ(ws.feiten.at(0).som.s, 1);
    EXPECT_EQ(ws.gevolgen.back(), bericht("Gestopt. Het slot is weer dicht.", BerichtStijl::Info));
    EXPECT_EQ(s.config.slotModus, slot_verdienen);

    // Without a session there is nothing to close.
    Werkstaat leeg;
    sluit_sessie_onder_modus(leeg, slot_verdienen, t0);
    EXPECT_TRUE(leeg.feiten.empty() && leeg.gevolgen.empty());
}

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

TEST(Bron, NewIdIsSixteenHexDigits) {
    VasteBron b;
    b.getal = 0xab;
    EXPECT_EQ(nieuw_id(b), "00000000000000ab");
    b.getal = UINT64_MAX;
    EXPECT_EQ(nieuw_id(b), "ffffffffffffffff");
    EXPECT_EQ(hex(0), "0");
}
