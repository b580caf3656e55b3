// The command bodies through the real dispatcher, change road and commit.
#include <gtest/gtest.h>

#include <thread>

#include "app/opdrachten/opdracht_lichamen.hpp"
#include "tests/app/app_opstelling.hpp"
#include "kern/kalender.hpp"

using namespace zindra::app;
using namespace zindra::app::opdrachten;
using namespace zindra::app::test;
using namespace zindra::kern;

namespace {

// Each test gets a fresh application. Commands go in through roep, while zet changes the state
// directly to reach a starting point; the clock stands at middag until a test moves it with
// tijd.loop.
struct Lichamen : ::testing::Test, AppOpstelling {
    // Must be the calendar day of middag, because the day statistics are looked up under this key.
    const std::string vandaag = "2026-12-14";

    // Skips the checks a command would make, so a test can set a phase or credit outright. Tests
    // that count messages call vergeet_uitvoer afterwards.
    void met_staat(std::function<void(Staat&)> f) {
        zet([&](toestand::Toestand& t, Moment) { f(t.werkstaat.staat); });
    }
    // Picks the messages to the user out of the window events, so other events do not disturb the
    // comparison.
    std::vector<std::string> berichten() {
        std::vector<std::string> uit;
        for (auto& [naam, payload] : vensters.events)
            if (naam == "bericht") uit.push_back(payload);
        return uit;
    }
    // Schema mode with the vault, open only on Tuesday mornings: shut now.
    const Tijdvak dinsdag{"di", {3}, 540, 600};
    // Times are minutes from midnight: 540 to 600 is 9:00 to 10:00. Putting slotModus back to
    // Verdienen is enough to lift the vault's refusals, even with uitweg still at Kluis.
    void kluis_dicht() {
        met_staat([&](Staat& s) {
            s.config.slotModus = SlotModus::Schema;
            s.config.uitweg = Uitweg::Kluis;
            s.config.tijdvakken = {dinsdag};
        });
    }
};

}  // namespace

// ---- the flame ----

TEST_F(Lichamen, StartRondeRefusals) {
    met_staat([](Staat& s) { s.config.strictChips = true; });
    EXPECT_EQ(roep("start_ronde"), Uitslag(Json()));  // strict mode without a known chip counts as off
    EXPECT_EQ(roep("start_ronde"), weigering("Er loopt al een ronde."));

    met_staat([](Staat& s) {
        s.phase = Fase::AtHearth;
        s.knownRoles = {"haard"};
    });
    // Two reasons to refuse now hold at once. The chip rule answers first; the update is mentioned
    // once strict mode is off.
    zet([](toestand::Toestand& t, Moment) { t.bijwerken.stand = toestand::BijwerkStand::Installeren; });
    EXPECT_EQ(roep("start_ronde"), weigering("Strikte modus: start je ronde met je chip."));
    met_staat([](Staat& s) { s.config.strictChips = false; });
    EXPECT_EQ(roep("start_ronde"), weigering("Zindra werkt zich net bij. Start je ronde zo."));
    EXPECT_EQ(staat().phase, Fase::AtHearth);
}

TEST_F(Lichamen, CollectingAndAborting) {
    met_staat([](Staat& s) { s.config.strictChips = true; s.knownRoles = {"bureau"}; s.phase = Fase::AwaitingHearth; });
    EXPECT_EQ(roep("haal_binnen"), weigering("Strikte modus: haal je beloning op met je chip."));
    EXPECT_EQ(staat().phase, Fase::AwaitingHearth);
    // A round still waits to be collected, yet the chip rule is checked before the running round.
    // With the roles cleared, strict mode lapses and the other refusal shows.
    EXPECT_EQ(roep("start_ronde"), weigering("Strikte modus: start je ronde met je chip."));
    met_staat([](Staat& s) { s.knownRoles.clear(); });
    EXPECT_EQ(roep("start_ronde"), weigering("Er loopt al een ronde."));
    EXPECT_EQ(roep("doof"), Uitslag(Json()));  // not burning: nothing
    EXPECT_EQ(staat().phase, Fase::AwaitingHearth);

    // Starting values that are not zero, so the test can tell a count raised by one (2 to 3) and a
    // streak reset (5 to 0) from untouched fields.
    met_staat([&](Staat& s) {
        s.phase = Fase::AtHearth;
        s.stats[vandaag].aborted = 2;
        s.streak = 5;
    });
    EXPECT_EQ(roep("start_ronde"), Uitslag(Json()));
    zet([](toestand::Toestand& t, Moment) { t.boek.koppeling = Koppeling{"v", "a", "t"}; });  // keep the facts
    tijd.loop(60'000);
    vergeet_uitvoer();
    // Arguments that doof does not read are ignored, even with a type that another command would
    // refuse.
    EXPECT_EQ(roep("doof", R"({"onbekend":1,"minuten":"x"})"), Uitslag(Json()));
    Staat s = staat();
    EXPECT_EQ(s.phase, Fase::AtHearth);
    EXPECT_EQ(s.streak, 0);
    EXPECT_EQ(s.stats[vandaag].aborted, 3);
    EXPECT_FALSE(s.roundStartedAt || s.roundEndsAt || s.laatsteRondeStart);
    auto wachtrij = toestand().boek.wachtrij;
    // Stops the test here when the queue is empty, since back() on an empty container is
    // undefined.
    ASSERT_FALSE(wachtrij.empty());
    // The id carries the moment the round started, not the abort a minute later.
    EXPECT_EQ(wachtrij.back().id, "d:" + std::to_string(middag));
    EXPECT_EQ(wachtrij.back().dag, vandaag);
    // The queued fact holds the change, one aborted round, and not the day's total of 3.
    EXPECT_EQ(wachtrij.back().som, (DagSom{0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(berichten(), std::vector<std::string>{
                               R"({"tekst":"Ronde afgebroken. De vlam is gedoofd; de volgende brandt weer.","stijl":"waarschuwing"})"});
}

TEST_F(Lichamen, AbortingARoundWhoseEndHasPassedLeavesItToTheTick) {
    EXPECT_EQ(roep("start_ronde"), Uitslag(Json()));
    tijd.loop(25 * 60'000);  // the end is reached, no tick ran yet
    EXPECT_EQ(roep("doof"), Uitslag(Json()));
    Staat s = staat();
    // The full 25 minutes had passed, so the round counts as finished: it waits to be collected
    // and no abort is booked.
    EXPECT_EQ(s.phase, Fase::AwaitingHearth);
    EXPECT_EQ(s.stats[vandaag].aborted, 0);
}

TEST_F(Lichamen, CarriedFlameAndPause) {
    met_staat([](Staat& s) { s.phase = Fase::Carried; });
    vergeet_uitvoer();
    EXPECT_EQ(roep("leg_terug"), Uitslag(Json()));
    EXPECT_EQ(staat().phase, Fase::AtHearth);
    EXPECT_EQ(berichten(), std::vector<std::string>{R"({"tekst":"Vlam teruggelegd bij de haard.","stijl":"info"})"});

    // Without a pause this succeeds and does nothing.
    EXPECT_EQ(roep("sla_pauze_over"), Uitslag(Json()));
    met_staat([](Staat& s) { s.pauseEndsAt = middag + 60'000; });
    vergeet_uitvoer();
    EXPECT_EQ(roep("sla_pauze_over"), Uitslag(Json()));
    EXPECT_FALSE(staat().pauseEndsAt);
    EXPECT_TRUE(meldingen.getoond.empty());  // not the tick's end-of-pause notification
}

TEST_F(Lichamen, SpendingCredit) {
    // One row per boundary. Fewer than 1 minute becomes 1, and the largest integer is cut to the
    // credit without overflowing. With 90 s of credit all 90 s open, though the message rounds
    // down to 1 minute. Below 60 s the command refuses; sessie 0 marks that row, and its bericht
    // is not read.
    struct Geval {
        const char* args;
        std::int64_t tegoed;
        Uitslag uitslag;
        std::int64_t sessie;  // seconds opened
        const char* bericht;
    } gevallen[] = {
        {R"({"minuten":0})", 600, Json(), 60, "Het slot is 1 minuut open. Geniet ervan."},
        {R"({"minuten":-5})", 600, Json(), 60, "Het slot is 1 minuut open. Geniet ervan."},
        {R"({"minuten":9223372036854775807})", 600, Json(), 600, "Het slot is 10 minuten open. Geniet ervan."},
        {R"({"minuten":5})", 90, Json(), 90, "Het slot is 1 minuut open. Geniet ervan."},
        {R"({"minuten":5})", 59, weigering("Daar is nu geen tegoed voor."), 0, nullptr},
    };
    for (const auto& g : gevallen) {
        // A fresh state for each row, or the session opened by the previous row would make the
        // next one refuse.
        met_staat([&](Staat& s) {
            s = Staat{};
            s.tegoedSeconds = g.tegoed;
        });
        vergeet_uitvoer();
        EXPECT_EQ(roep("start_scroll", g.args), g.uitslag) << g.args;
        Staat s = staat();
        if (g.sessie) {
            EXPECT_EQ(s.scrollEndsAt, middag + g.sessie * 1000) << g.args;
            // The whole session is taken from the credit at the start, which is why stopping early
            // has to give time back.
            EXPECT_EQ(s.tegoedSeconds, g.tegoed - g.sessie);
            EXPECT_EQ(berichten(), std::vector<std::string>{std::string(R"({"tekst":")") + g.bericht + R"(","stijl":"succes"})"});
        } else {
            EXPECT_FALSE(s.scrollEndsAt);
        }
    }
    // An open session, schema mode or a burning round refuse.
    EXPECT_EQ(roep("start_scroll", R"({"minuten":5})"), weigering("Daar is nu geen tegoed voor."));
    met_staat([](Staat& s) { s = Staat{}; s.tegoedSeconds = 600; s.config.slotModus = SlotModus::Schema; });
    EXPECT_EQ(roep("start_scroll", R"({"minuten":5})"), weigering("Daar is nu geen tegoed voor."));
    // The credit of 600 s is still there, so what refuses next is the burning round, with its own
    // text.
    met_staat([](Staat& s) { s.config.slotModus = SlotModus::Verdienen; });
    EXPECT_EQ(roep("start_ronde"), Uitslag(Json()));
    EXPECT_EQ(roep("start_scroll", R"({"minuten":5})"), weigering("De vlam brandt. Verzilveren kan na je ronde."));
}

TEST_F(Lichamen, StopScrollGivesTheWholeSecondsLeftBack) {
    met_staat([](Staat& s) { s.tegoedSeconds = 300; });
    EXPECT_EQ(roep("start_scroll", R"({"minuten":5})"), Uitslag(Json()));
    // Starting took all 300 s, so the credit afterwards is purely what came back: 125.9 s, rounded
    // down to 125.
    tijd.loop(300'000 - 125'900);  // 125.9 s before the end
    EXPECT_EQ(roep("stop_scroll"), Uitslag(Json()));
    Staat s = staat();
    EXPECT_FALSE(s.scrollEndsAt);
    EXPECT_EQ(s.tegoedSeconds, 125);
    EXPECT_EQ(roep("stop_scroll"), Uitslag(Json()));  // nothing open: nothing
}

TEST_F(Lichamen, KeysUnderEachWayOut) {
    EXPECT_EQ(roep("start_sleutel"), weigering("Er is nu geen sleutel te halen."));  // earn mode
    // Two keys were used today, so the next is the third: it lasts 10 minutes and the one after it
    // must wait an hour.
    met_staat([&](Staat& s) {
        s.config.slotModus = SlotModus::Schema;
        s.config.uitweg = Uitweg::Streng;
        s.config.sleutelMinuten = 10;
        s.stats[vandaag].sleutels = 2;
    });
    vergeet_uitvoer();
    EXPECT_EQ(roep("start_sleutel"), Uitslag(Json()));
    Staat s = staat();
    EXPECT_EQ(s.scrollEndsAt, middag + 600'000);
    // The wait counts from the end of the session, not from its start: 600 s open plus 3600 s.
    EXPECT_EQ(s.volgendeSleutelVanaf, middag + 600'000 + 3'600'000);
    EXPECT_EQ(s.stats[vandaag].sleutels, 3);
    EXPECT_EQ(s.tegoedSeconds, 0);
    EXPECT_EQ(berichten(), std::vector<std::string>{R"({"tekst":"Sleutel: 10 minuten open.","stijl":"succes"})"});
    EXPECT_EQ(roep("start_sleutel"), weigering("Er is nu geen sleutel te halen."));  // a session is open

    // The ninth key waits two hours; a key of 0 minutes lasts one.
    met_staat([&](Staat& st) {
        // Session and waiting time must both go, because either one would refuse the next key.
        st.scrollStartedAt.reset();
        st.scrollEndsAt.reset();
        st.volgendeSleutelVanaf.reset();
        st.stats[vandaag].sleutels = 8;
        st.config.sleutelMinuten = 0;
    });
    EXPECT_EQ(roep("start_sleutel"), Uitslag(Json()));
    s = staat();
    EXPECT_EQ(s.scrollEndsAt, middag + 60'000);
    // One minute open, then 120 minutes of waiting, twice that of the third key.
    EXPECT_EQ(s.volgendeSleutelVanaf, middag + 60'000 + 120 * 60'000);

    // Sums: no waiting time; the vault: no key at all.
    met_staat([&](Staat& st) {
        st.scrollStartedAt.reset();
        st.scrollEndsAt.reset();
        st.volgendeSleutelVanaf.reset();
        st.config.uitweg = Uitweg::Sommen;
    });
    EXPECT_EQ(roep("start_sleutel"), Uitslag(Json()));
    EXPECT_FALSE(staat().volgendeSleutelVanaf);
    // Closing a key in schema mode gives nothing back to the credit.
    EXPECT_EQ(roep("stop_scroll"), Uitslag(Json()));
    EXPECT_EQ(staat().tegoedSeconds, 0);
    kluis_dicht();
    EXPECT_EQ(roep("start_sleutel"), weigering("Er is nu geen sleutel te halen."));
}

TEST_F(Lichamen, BeeldReadsWithoutCommitting) {
    // Lets a tick settle what is due first, so that a write or event seen later can be blamed on
    // the reading.
    tik();
    vergeet_uitvoer();
    Uitslag a = roep("beeld"), b = roep("beeld");
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(json_schrijf(*a->zoek("statusRegel")), R"("De vlam wacht op jou")");
    EXPECT_EQ(diensten.geschreven, 0);
    EXPECT_TRUE(vensters.events.empty());
}

TEST_F(Lichamen, TwoRoundsStartedTogetherStartOne) {
    // Sized beforehand so each thread writes its own element; both are read after the joins, which
    // keeps this free of a data race.
    std::vector<Uitslag> uit(2);
    std::thread a([&] { uit[0] = roep("start_ronde"); });
    std::thread b([&] { uit[1] = roep("start_ronde"); });
    a.join();
    b.join();
    // Either thread may win, so the outcomes are counted instead of tied to a thread. Checking the
    // phase and starting the round must be one indivisible step, or both could succeed.
    int goed = (uit[0] == Uitslag(Json())) + (uit[1] == Uitslag(Json()));
    int geweigerd = (uit[0] == weigering("Er loopt al een ronde.")) + (uit[1] == weigering("Er loopt al een ronde."));
    EXPECT_EQ(goed, 1);
    EXPECT_EQ(geweigerd, 1);
}

// ---- the lock's settings ----

TEST_F(Lichamen, SettingsKeepTheNetAndAShutVault) {
    met_staat([](Staat& s) { s.config.vangnet = true; });
    // One call, three outcomes: switching the net off is ignored without a refusal, 500 minutes is
    // cut to 240, and the daily goal is taken as given.
    EXPECT_EQ(roep("wijzig_config", R"({"config":{"vangnet":false,"focusMinutes":500,"dailyGoal":6}})"), Uitslag(Json()));
    Configuratie c = staat().config;
    EXPECT_TRUE(c.vangnet);
    EXPECT_EQ(c.focusMinutes, 240);
    EXPECT_EQ(c.dailyGoal, 6);

    kluis_dicht();
    // With the vault shut the mode, way out, opening times and key length keep their values, while
    // focusMinutes in the same call does change. The command still reports success.
    EXPECT_EQ(roep("wijzig_config",
                   R"({"config":{"slotModus":"verdienen","uitweg":"sommen","sleutelMinuten":30,"focusMinutes":30,)"
                   R"("tijdvakken":[{"id":"a","dagen":[2],"startMinuut":540,"eindMinuut":600}]}})"),
              Uitslag(Json()));
    c = staat().config;
    EXPECT_EQ(c.slotModus, SlotModus::Schema);
    EXPECT_EQ(c.uitweg, Uitweg::Kluis);
    EXPECT_EQ(c.tijdvakken, std::vector<Tijdvak>{dinsdag});
    EXPECT_EQ(c.sleutelMinuten, 5);
    EXPECT_EQ(c.focusMinutes, 30);

    // A fraction in a whole-number field fails while the arguments are read. The test compares the
    // start of the text and leaves the detail after it free.
    EXPECT_EQ(roep("wijzig_config", R"({"config":{"focusMinutes":2.5}})").error().starts_with(
                  "invalid args `config` for command `wijzig_config`: "),
              true);
}

TEST_F(Lichamen, ChangingTheModeClosesAnOpenSessionUnderTheOldMode) {
    // Earn to schema 120 s into a 300 s slice: 180 s go back to the credit.
    met_staat([](Staat& s) { s.tegoedSeconds = 300; });
    EXPECT_EQ(roep("start_scroll", R"({"minuten":5})"), Uitslag(Json()));
    tijd.loop(120'000);
    // The session must be closed before the new mode takes effect: schema mode gives nothing back,
    // so the other order would lose the 180 s.
    EXPECT_EQ(roep("wijzig_config", R"({"config":{"slotModus":"schema"}})"), Uitslag(Json()));
    Staat s = staat();
    EXPECT_FALSE(s.scrollEndsAt);
    EXPECT_EQ(s.tegoedSeconds, 180);
    EXPECT_EQ(s.config.slotModus, SlotModus::Schema);

    // Schema to earn with a key open: a free key never turns into credit.
    EXPECT_EQ(roep("start_sleutel"), Uitslag(Json()));
    tijd.loop(60'000);
    EXPECT_EQ(roep("wijzig_config", R"({"config":{"slotModus":"verdienen"}})"), Uitslag(Json()));
    s = staat();
    EXPECT_FALSE(s.scrollEndsAt);
    // The same order seen from the other side: closed under earn mode, the unused part of the key
    // would have been added to the 180 s.
    EXPECT_EQ(s.tegoedSeconds, 180);
}

TEST_F(Lichamen, SafetyNetSwitchOffWaitsADay) {
    EXPECT_EQ(roep("vangnet_uit_aanvragen"), Uitslag(Json()));
    EXPECT_FALSE(staat().vangnetUitVanaf);  // the net is off: nothing to ask
    EXPECT_EQ(roep("vangnet_aan"), Uitslag(Json()));
    EXPECT_EQ(roep("vangnet_uit_aanvragen"), Uitslag(Json()));
    tijd.loop(5000);
    EXPECT_EQ(roep("vangnet_uit_aanvragen"), Uitslag(Json()));
    // Still a day after the first request. Asking again 5 s later does not move the moment.
    EXPECT_EQ(staat().vangnetUitVanaf, middag + 86'400'000);
    EXPECT_EQ(roep("vangnet_uit_annuleren"), Uitslag(Json()));
    EXPECT_FALSE(staat().vangnetUitVanaf);
    EXPECT_EQ(roep("vangnet_uit_aanvragen"), Uitslag(Json()));
    // Switching the net on while it is already on withdraws the pending request, just as
    // cancelling does.
    EXPECT_EQ(roep("vangnet_aan"), Uitslag(Json()));
    EXPECT_FALSE(staat().vangnetUitVanaf);
    EXPECT_TRUE(staat().config.vangnet);
}

TEST_F(Lichamen, ACleanSlateKeepsSettingsAndRoles) {
    EXPECT_EQ(roep("start_ronde"), Uitslag(Json()));
    EXPECT_EQ(roep("schone_lei"), weigering("Tijdens een ronde blijft je slot zoals het is."));
    // Replacing the whole state also ends the burning round, which would otherwise keep refusing.
    met_staat([&](Staat& s) {
        s = Staat{};
        s.tegoedSeconds = 1200;
        s.streak = 4;
        s.stats[vandaag].rounds = 4;
        s.knownRoles = {"haard"};
        s.config.focusMinutes = 40;
        s.vangnetUitVanaf = middag + 1000;
        s.config.vangnet = true;
    });
    vergeet_uitvoer();
    EXPECT_EQ(roep("schone_lei"), Uitslag(Json()));
    Staat s = staat();
    EXPECT_EQ(s.tegoedSeconds, 0);
    EXPECT_EQ(s.streak, 0);
    EXPECT_TRUE(s.stats.empty());
    EXPECT_EQ(s.knownRoles, std::set<std::string>{"haard"});
    EXPECT_EQ(s.config.focusMinutes, 40);
    EXPECT_TRUE(s.config.vangnet);
    // The net stays on as a setting, but the pending request to switch it off is wiped with the
    // rest.
    EXPECT_FALSE(s.vangnetUitVanaf);
    EXPECT_EQ(berichten(), std::vector<std::string>{R"({"tekst":"Schone lei. De vlam wacht op je eerste ronde.","stijl":"info"})"});

    kluis_dicht();
    EXPECT_EQ(roep("schone_lei"), weigering("De kluis is dicht. Aanpassen kan tijdens een openingstijd."));
}

TEST_F(Lichamen, WhereTheLockApplies) {
    auto bereik = [&] { return toestand().voorkeuren.bereik; };
    kluis_dicht();
    EXPECT_EQ(roep("zet_bereik", R"({"bereik":"ronde"})"),
              weigering("De kluis is dicht. Aanpassen kan tijdens een openingstijd."));
    // The shut vault blocks loosening to ronde, not tightening to altijd.
    EXPECT_EQ(roep("zet_bereik", R"({"bereik":"altijd"})"), Uitslag(Json()));
    met_staat([](Staat& s) { s.config.slotModus = SlotModus::Verdienen; });
    // An object with the word as key and null as value is read the same as the plain word.
    EXPECT_EQ(roep("zet_bereik", R"({"bereik":{"ronde":null}})"), Uitslag(Json()));
    EXPECT_EQ(bereik(), Bereik::Ronde);
    EXPECT_EQ(roep("start_ronde"), Uitslag(Json()));
    EXPECT_EQ(roep("zet_bereik", R"({"bereik":"altijd"})"), Uitslag(Json()));  // tightening never waits
    EXPECT_EQ(bereik(), Bereik::Altijd);
    EXPECT_EQ(roep("zet_bereik", R"({"bereik":"ronde"})"), weigering("Tijdens een ronde blijft je slot zoals het is."));
    // An object with a value other than null, an unknown word and a number. The round still burns,
    // yet the argument error comes back, so reading the arguments goes before the lock's rules.
    for (const char* fout : {R"({"bereik":{"ronde":1}})", R"({"bereik":"nooit"})", R"({"bereik":3})"}) {
        auto u = roep("zet_bereik", fout);
        ASSERT_FALSE(u) << fout;
        EXPECT_TRUE(u.error().starts_with("invalid args `bereik` for command `zet_bereik`: ")) << u.error();
    }
    EXPECT_EQ(bereik(), Bereik::Altijd);
}

// ---- the lock lists ----

TEST_F(Lichamen, ApplicationsGoOnThisComputersListAndCompareAsciiCaseInsensitively) {
    EXPECT_EQ(roep("app_erbij", R"({"id":"com.Example.Spel","naam":"Spel"})"), Uitslag(Json()));
    // A second spelling succeeds without adding anything, and the first spelling and name stay.
    EXPECT_EQ(roep("app_erbij", R"({"id":"COM.EXAMPLE.SPEL","naam":"Ander"})"), Uitslag(Json()));
    // Case is folded for ASCII letters alone, so É and é are two different applications.
    EXPECT_EQ(roep("app_erbij", R"({"id":"com.example.É","naam":"É"})"), Uitslag(Json()));
    EXPECT_EQ(roep("app_erbij", R"({"id":"com.example.é","naam":"é"})"), Uitslag(Json()));
    EXPECT_EQ(toestand().bureaublad.linux,
              (std::vector<AppRef>{{"com.Example.Spel", "Spel"}, {"com.example.É", "É"}, {"com.example.é", "é"}}));
    // Placed directly because app_erbij would not add it. app_weg must remove every entry that
    // matches, not just the first.
    zet([](toestand::Toestand& t, Moment) { t.bureaublad.linux.push_back({"com.example.SPEL", "Twee"}); });

    EXPECT_EQ(roep("start_ronde"), Uitslag(Json()));
    EXPECT_EQ(roep("app_weg", R"({"id":"com.example.spel"})"), weigering("Tijdens een ronde blijft je slot zoals het is."));
    EXPECT_EQ(roep("doof"), Uitslag(Json()));
    EXPECT_EQ(roep("app_weg", R"({"id":"com.example.spel"})"), Uitslag(Json()));
    EXPECT_EQ(roep("app_weg", R"({"id":"niet.op.de.lijst"})"), Uitslag(Json()));
    EXPECT_EQ(toestand().bureaublad.linux, (std::vector<AppRef>{{"com.example.É", "É"}, {"com.example.é", "é"}}));
}

TEST_F(Lichamen, SiteRules) {
    EXPECT_EQ(roep("sites_erbij", R"({"invoer":[]})"), weigering(tekst_geen_website));
    EXPECT_EQ(roep("sites_erbij", R"x({"invoer":["geen website","javascript:alert(1)"]})x"), weigering(tekst_geen_website));
    // Unusable entries are skipped as long as one can be used. The answer repeats a rule for each
    // usable entry, while the stored list keeps it once.
    EXPECT_EQ(roep("sites_erbij", R"({"invoer":["YouTube.com","niets hier","https://www.youtube.com/"]})"),
              Uitslag(*json_lees(R"(["youtube.com","youtube.com"])")));
    EXPECT_EQ(roep("sites_erbij", R"({"invoer":["youtube.com","reddit.com"]})"),
              Uitslag(*json_lees(R"(["youtube.com","reddit.com"])")));
    EXPECT_EQ(toestand().bureaublad.sites, (std::vector<std::string>{"youtube.com", "reddit.com"}));

    EXPECT_EQ(roep("sites_weg", R"({"sites":["YouTube.com"]})"), Uitslag(Json()));  // rules compare exactly
    EXPECT_EQ(toestand().bureaublad.sites.size(), 2u);
    kluis_dicht();
    // The refusal comes even when there is nothing to remove; adding a site, as below, stays
    // possible.
    EXPECT_EQ(roep("sites_weg", R"({"sites":[]})"), weigering("De kluis is dicht. Aanpassen kan tijdens een openingstijd."));
    EXPECT_EQ(roep("sites_erbij", R"({"invoer":["x.com"]})"), Uitslag(*json_lees(R"(["x.com"])")));
    met_staat([](Staat& s) { s.config.slotModus = SlotModus::Verdienen; });
    EXPECT_EQ(roep("sites_weg", R"({"sites":["youtube.com","x.com"]})"), Uitslag(Json()));
    EXPECT_EQ(toestand().bureaublad.sites, (std::vector<std::string>{"reddit.com"}));

    // A list stops growing far beyond real use.
    std::string veel = R"({"invoer":[)";
    // Makes s0.nl, s1.nl and so on, exactly max_lijst_lengte new sites. With reddit.com already
    // stored that is one too many, and the list stays as it was instead of being filled up to the
    // limit.
    for (std::size_t i = 0; i < max_lijst_lengte; ++i) veel += (i ? ",\"s" : "\"s") + std::to_string(i) + ".nl\"";
    EXPECT_EQ(roep("sites_erbij", veel + "]}"), weigering(tekst_lijst_vol));
    EXPECT_EQ(toestand().bureaublad.sites, (std::vector<std::string>{"reddit.com"}));
    zet([](toestand::Toestand& t, Moment) {
        t.bureaublad.sites.clear();
        for (std::size_t i = 0; i < max_lijst_lengte; ++i) t.bureaublad.linux.push_back({"app." + std::to_string(i), "A"});
    });
    EXPECT_EQ(roep("app_erbij", R"({"id":"nog.een","naam":"B"})"), weigering(tekst_lijst_vol));
    // The duplicate check goes before the length check: APP.1 matches app.1, so a full list does
    // not refuse it.
    EXPECT_EQ(roep("app_erbij", R"({"id":"APP.1","naam":"B"})"), Uitslag(Json()));  // already there: nothing grows

    auto catalogus = roep("site_catalogus");
    ASSERT_TRUE(catalogus);
    // Pins the number of sites in the catalogue, so this count has to change together with it.
    EXPECT_EQ(catalogus->als_lijst().size(), 46u);
}

TEST_F(Lichamen, TheUpdateRefusesWhereThisCopyCannotUpdate) {
    // The fixture prepares nothing for updating, so the command answers with a refusal.
    EXPECT_EQ(roep("werk_bij"), weigering("Bijwerken kan hier niet."));
}
