/*
 * Checks the Dutch texts of the lock screen, from single durations and moments up to the complete
 * view and its JSON. duur_tekst and moment_tekst supply the pieces; slot_tekst picks title,
 * subtitle and buttons from a Staat, the target, the scope and the current moment;
 * slotweergave_json writes the result out. The view tests share one fixed zone and one fixed now,
 * so the clock times and weekdays they expect stay the same on any machine. Expected texts are
 * compared in full, so a change of wording has to be made here as well.
 */
#include "kern/slottekst.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "kern/reken.hpp"
#include "tijd_hulp.hpp"

using namespace zindra::kern;
using namespace zindra::kern::test;

// Seconds become whole minutes first, and only then hours and minutes, so 3599 rounded up is 60
// min and reads "1 u", not "60 min". One minute is the floor, also for zero and negative input.
// Minutes after an hour get two digits: 3661 rounded up is 62 min, so "1 u 02 m". The i64_max row
// rounds up without overflowing.
TEST(SlotTekst, Durations) {
    struct Geval {
        std::int64_t seconden;
        Afronden afronden;
        const char* tekst;
    } gevallen[] = {
        {0, Afronden::Omhoog, "1 min"},       {-500, Afronden::Omlaag, "1 min"},
        {59, Afronden::Omlaag, "1 min"},      {61, Afronden::Omhoog, "2 min"},
        {61, Afronden::Omlaag, "1 min"},      {1000, Afronden::Omlaag, "16 min"},
        {3599, Afronden::Omlaag, "59 min"},   {3599, Afronden::Omhoog, "1 u"},
        {3600, Afronden::Omlaag, "1 u"},      {5400, Afronden::Omlaag, "1 u 30 m"},
        {3660, Afronden::Omhoog, "1 u 01 m"}, {3661, Afronden::Omhoog, "1 u 02 m"},
        {172800, Afronden::Omhoog, "48 u"},   {i64_max, Afronden::Omhoog, "2562047788015215 u 31 m"},
    };
    for (const auto& g : gevallen) EXPECT_EQ(duur_tekst(g.seconden, g.afronden), g.tekst) << g.seconden;
}

TEST(SlotTekst, MomentsRelativeToNow) {
    // The expected texts are Amsterdam times, so this stands before the line that asks for the
    // local zone.
    MetTz tz(tz_amsterdam);
    const Tijdzone lok = Tijdzone::lokaal();
    // Half an hour before local midnight, so the rows show that calendar days count and not
    // elapsed hours: 06:30 UTC the next day is only 8 hours away, yet it reads "morgen".
    const Moment slot_nu = utc(2026, 12, 15, 22, 30);  // Tuesday 23:30 local
    // The same local day gives a bare time, even when it has already passed (09:05). The next day
    // gives "morgen" and the other days here a weekday. The day is the local one: midnight UTC on
    // Saturday reads "za 01:00".
    struct Geval {
        Moment moment;
        const char* tekst;
    } gevallen[] = {
        {utc(2026, 12, 15, 8, 5), "09:05"},
        {utc(2026, 12, 16, 6, 30), "morgen 07:30"},
        {utc(2026, 12, 17, 6, 30), "do 07:30"},
        {utc(2026, 12, 20, 22, 59), "zo 23:59"},
        {utc(2026, 12, 14, 12, 0), "ma 13:00"},  // an earlier day also names its weekday
        {utc(2026, 12, 19, 0, 0), "za 01:00"},
    };
    for (const auto& g : gevallen) EXPECT_EQ(moment_tekst(g.moment, slot_nu, lok), g.tekst);
    // Summer time is honoured.
    EXPECT_EQ(moment_tekst(utc(2026, 7, 1, 6, 30), utc(2026, 7, 1, 6, 0), lok), "08:30");
}

namespace {

// One hour ahead of UTC all year, in seconds, while moments are in milliseconds.
const Tijdzone zone = Tijdzone::vast(3600);
// In the terms of a Tijdvak this is day 2, minute 660, since days count from Sunday as 1. The
// schema rows below are chosen around that point.
const Moment slot_nu = utc(2026, 12, 14, 10);  // Monday 11:00 local

// Expected view for a closed lock. Most closed rows have no action button and "Oké" as primary,
// hence the defaults.
SlotWeergave dicht(std::string titel, std::string onder, std::optional<SlotKnop> actie = std::nullopt,
                   std::string primair = "Oké") {
    // The order is that of the fields of SlotWeergave, not of the parameters. Titel and onder are
    // both strings, so swapping them would still compile.
    return {std::move(actie), std::move(titel), std::move(onder), std::move(primair), false};
}

// Shared by all open rows, because the view doesn't tell why the lock is open. It names x.com, so
// such a row must use that target.
const SlotWeergave open_x{SlotKnop{SlotActie::Verder, "Ga verder"}, "Het slot is open", "Je kunt verder naar x.com.",
                          "Blijf hier", true};

}  // namespace

// With vangnetBlok set, the net alone decides: an untouched Staat is open in the first row, while
// without the flag the same state is closed for lack of credit.
TEST(SlotTekst, DecisionMatrix) {
    struct Geval {
        const char* naam;
        // Changes a default Staat, so a row spells out only what differs from the defaults.
        std::function<void(Staat&)> zet;
        std::string doel = "x.com";
        bool vangnetBlok = false;
        // The scope matters when no round burns: an untouched Staat is closed under Altijd but
        // open under Ronde.
        Bereik bereik = Bereik::Altijd;
        // When false, the button to light the flame disappears while the subtitle stays the same.
        bool magOntsteken = true;
        SlotWeergave verwacht;
    };
    // Makes a setter for schedule mode with the given way out. It captures u by value because the
    // setter is called after schema has returned.
    auto schema = [](Uitweg u) {
        return [u](Staat& s) {
            s.config.slotModus = SlotModus::Schema;
            s.config.uitweg = u;
        };
    };
    const std::string vangnet_tekst =
        "Je vangnet houdt 18+ websites afgesloten. Dat heb je zelf zo ingesteld; uitzetten kan alleen met 24 uur "
        "bedenktijd.";
    Geval gevallen[] = {
        {"safety net off: open", [](Staat&) {}, "x.com", true, Bereik::Altijd, true, open_x},
        {"safety net on", [](Staat& s) { s.config.vangnet = true; }, "x.com", true, Bereik::Altijd, true,
         dicht("x.com blijft dicht", vangnet_tekst)},
        {"safety net switching off",
         [](Staat& s) {
             s.config.vangnet = true;
             // 24 hours in milliseconds, so Monday 11:00 becomes "morgen 11:00". Until that moment
             // the net still blocks; the switch-off time is only added to the text.
             s.vangnetUitVanaf = slot_nu + 86'400'000;
         },
         "x.com", true, Bereik::Altijd, true, dicht("x.com blijft dicht", vangnet_tekst + " Het gaat uit op morgen 11:00.")},
        {"session open", [](Staat& s) { s.scrollEndsAt = slot_nu + 1; }, "x.com", false, Bereik::Altijd, true, open_x},
        {"rounds only, no round", [](Staat&) {}, "x.com", false, Bereik::Ronde, true, open_x},
        {"burning, 10 s left",
         [](Staat& s) {
             s.phase = Fase::Burning;
             // Time left is rounded up, so 10 s still reads 1 min. The target of this row holds
             // nothing but spaces, one of them non-breaking; it is trimmed to nothing and "Dit"
             // takes its place.
             s.roundEndsAt = slot_nu + 10'000;
             s.tegoedSeconds = 59;
         },
         "  \u00a0", false, Bereik::Altijd, true,
         dicht("De vlam brandt", "Nog 1 min focus. Dit wacht wel tot je ronde klaar is.", std::nullopt,
               "Terug naar focus")},
        {"burning, 61 min 1 s left",
         [](Staat& s) {
             s.phase = Fase::Burning;
             // 3661 s is 61 min and 1 s, rounded up to 62 min: "1 u 02 m". The scope Ronde locks
             // here because a round is burning.
             s.roundEndsAt = slot_nu + 3'661'000;
         },
         "x.com", false, Bereik::Ronde, true,
         dicht("De vlam brandt", "Nog 1 u 02 m focus. x.com wacht wel tot je ronde klaar is.", std::nullopt,
               "Terug naar focus")},
        {"earn, 1000 s credit", [](Staat& s) { s.tegoedSeconds = 1000; }, " YouTube\t", false, Bereik::Altijd, true,
         dicht("YouTube staat op slot", "Je hebt 16 min scroll-tegoed. Verzilver het hier, of laat het staan.",
               SlotKnop{SlotActie::Ontgrendel, "Ontgrendel 5 min"})},
        {"earn, credit and a reward waiting",
         [](Staat& s) {
             // Credit is rounded down, unlike time left: 90 s gives 1 min in both text and button.
             // The button offers at most 5 min, as the row with 1000 s shows. Below 60 s the
             // credit counts as used up.
             s.tegoedSeconds = 90;
             // With credit, the waiting reward only adds a sentence in front. Without credit it
             // replaces the whole subtitle and no button to light the flame is offered.
             s.phase = Fase::AwaitingHearth;
         },
         "x.com", false, Bereik::Altijd, true,
         dicht("x.com staat op slot",
               "Je ronde is klaar; er wacht nog een beloning op je. Je hebt 1 min scroll-tegoed. Verzilver het hier, "
               "of laat het staan.",
               SlotKnop{SlotActie::Ontgrendel, "Ontgrendel 1 min"})},
        {"earn, no credit", [](Staat& s) { s.tegoedSeconds = 59; }, "x.com", false, Bereik::Altijd, true,
         dicht("x.com staat op slot",
               "Je scroll-tegoed is op. Eén focusronde van 25 min levert 10 min op. De vlam wacht op je.",
               SlotKnop{SlotActie::Ontsteek, "Ontsteek de vlam · 25 min"})},
        {"earn, no credit, may not light", [](Staat&) {}, "x.com", false, Bereik::Altijd, false,
         dicht("x.com staat op slot",
               "Je scroll-tegoed is op. Eén focusronde van 25 min levert 10 min op. De vlam wacht op je.")},
        {"earn, no credit, reward waiting", [](Staat& s) { s.phase = Fase::AwaitingHearth; }, "x.com", false,
         Bereik::Altijd, true, dicht("x.com staat op slot", tegoed_op_ronde_klaar())},
        {"schema, window open", [&](Staat& s) {
             schema(Uitweg::Kluis)(s);
             // Minute 660 on day 2 falls between 600 and 720, so the window is open now.
             s.config.tijdvakken = {{"a", {2}, 600, 720}};
         },
         "x.com", false, Bereik::Altijd, true, open_x},
        {"schema, vault, opens tomorrow", [&](Staat& s) {
             schema(Uitweg::Kluis)(s);
             // Day 3 is tomorrow and minute 450 is 07:30. The vault offers no action at all.
             s.config.tijdvakken = {{"a", {3}, 450, 720}};
         },
         "x.com", false, Bereik::Altijd, true,
         dicht("x.com staat op slot", "Open om morgen 07:30. Kluis: geen sleutel. Dat was de afspraak.")},
        {"schema, strict, waiting",
         [&](Staat& s) {
             schema(Uitweg::Streng)(s);
             // One hour after 11:00, hence "vanaf 12:00". While the wait lasts there is no key
             // button. Without windows the text says that no opening time is set.
             s.volgendeSleutelVanaf = slot_nu + 3'600'000;
         },
         "x.com", false, Bereik::Altijd, true,
         dicht("x.com staat op slot", "Geen openingstijd ingesteld. Volgende sleutel vanaf 12:00.")},
        {"schema, sums, sixth key", [&](Staat& s) {
             schema(Uitweg::Sommen)(s);
             s.config.tijdvakken = {{"a", {5}, 540, 600}};
             // Keys are counted per local day, so the entry must carry the day of slot_nu. Five
             // used makes the next one the sixth, which costs 17 sums.
             s.stats["2026-12-14"].sleutels = 5;
         },
         "x.com", false, Bereik::Altijd, true,
         dicht("x.com staat op slot", "Open om do 09:00. Eerder erbij? Los 17 sommen op voor een sleutel.",
               SlotKnop{SlotActie::Sleutel, "Haal een sleutel · 17 sommen"})},
    };
    for (const auto& g : gevallen) {
        // A fresh Staat per row keeps one row's changes out of the next.
        Staat s;
        g.zet(s);
        EXPECT_EQ(slot_tekst(s, g.doel, g.vangnetBlok, g.bereik, g.magOntsteken, slot_nu, zone), g.verwacht) << g.naam;
    }
}

// Refusal needs both strictChips and at least one known role; strict with an empty knownRoles
// still allows lighting.
TEST(SlotTekst, MayLightUnlessStrictWithAKnownChip) {
    Staat s;
    EXPECT_TRUE(mag_ontsteken(s));
    s.config.strictChips = true;
    EXPECT_TRUE(mag_ontsteken(s));
    s.knownRoles.insert("bureau");
    EXPECT_FALSE(mag_ontsteken(s));
}

TEST(SlotTekst, JsonUnderTekstInFixedKeyOrder) {
    Staat s;
    s.tegoedSeconds = 1000;
    Json antwoord = Json::object();
    // Added first to show that slotweergave_naar_json appends "tekst" to the object and leaves
    // earlier members in place.
    antwoord.voeg_toe("status", "ok");
    slotweergave_naar_json(antwoord, slot_tekst(s, "x.com", false, Bereik::Altijd, true, slot_nu, zone));
    EXPECT_EQ(json_schrijf(antwoord),
              R"({"status":"ok","tekst":{"titel":"x.com staat op slot","ondertitel":"Je hebt 16 min scroll-tegoed. )"
              R"(Verzilver het hier, of laat het staan.","primair":"Oké","actie":{"soort":"ontgrendel","label":)"
              R"("Ontgrendel 5 min"},"open":false}})");
    // A missing action is written as null, not left out, so the reader finds the same five keys in
    // every view.
    EXPECT_EQ(json_schrijf(slotweergave_json(dicht("a", "b"))),
              R"({"titel":"a","ondertitel":"b","primair":"Oké","actie":null,"open":false})");
    EXPECT_EQ(json_schrijf(slotweergave_json(SlotWeergave{SlotKnop{SlotActie::Toestemming, "Geef toestemming"}, "t",
                                                          "o", "p", true})),
              R"({"titel":"t","ondertitel":"o","primair":"p","actie":{"soort":"toestemming",)"
              R"("label":"Geef toestemming"},"open":true})");
}
