// Preferences, start at login, the main window's buttons, quitting, the lock
// window's commands and the quit guard, through the real dispatcher with the
// headless shell.
#include "tests/steun/log_opname.hpp"
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/integratie/afsluiten.hpp"
#include "app/integratie/diensten.hpp"
#include "app/basis/log.hpp"
#include "app/integratie/meestarten.hpp"
#include "tests/steun/nepschil.hpp"
#include "app/integratie/sneltoets.hpp"
#include "app/integratie/vensters.hpp"
#include "tests/app/app_opstelling.hpp"

using namespace zindra;
using namespace zindra::app;
using namespace zindra::app::toestand;
using namespace zindra::app::integratie;
using namespace zindra::app::opdrachten;
using namespace zindra::app::test;
using namespace zindra::kern;

namespace {

// Declared early because the fixture below uses it before its definition.
const Json& v(const Json& j, std::string_view k);

// Start at login kept in a single bool. Every call is noted before the failure is looked at, so a
// test can also see attempts that failed, and can see that none was made.
struct NepMeestartfaciliteit final : Meestartfaciliteit {
    std::optional<std::string> fout;  // every operation fails with this
    bool aan = false;
    std::vector<std::string> vragen;
    std::expected<bool, std::string> is_aan() override {
        vragen.push_back("is_aan");
        if (fout) return std::unexpected(*fout);
        return aan;
    }
    std::expected<void, std::string> zet_aan() override {
        vragen.push_back("aan");
        if (fout) return std::unexpected(*fout);
        aan = true;
        return {};
    }
    std::expected<void, std::string> zet_uit() override {
        vragen.push_back("uit");
        if (fout) return std::unexpected(*fout);
        aan = false;
        return {};
    }
};

// A shortcut that counts successful changes only. With fout set, both operations leave the state
// and the counts as they were, while asking for the state keeps working.
struct NepSneltoets final : Sneltoetsfaciliteit {
    bool staat = false;
    int registraties = 0, verwijderingen = 0;
    std::optional<std::string> fout;
    bool geregistreerd() override { return staat; }
    std::expected<void, std::string> registreer() override {
        if (fout) return std::unexpected(*fout);
        ++registraties;
        staat = true;
        return {};
    }
    std::expected<void, std::string> verwijder() override {
        if (fout) return std::unexpected(*fout);
        ++verwijderingen;
        staat = false;
        return {};
    }
};

// The test setup with its outside services replaced by fakes. The commands reach them through d,
// which holds plain pointers to the other members, so these fakes must live as long as commands
// can run.
struct AppOpdrachten : ::testing::Test, AppOpstelling {
    schil::NepSchil schil;
    NepMeestartfaciliteit meestart;
    NepSneltoets sneltoets;
    schil::VasteSchil schil_en_sneltoets{&schil, &sneltoets};
    std::vector<std::string> teruggehaald;
    AppDiensten d;

    AppOpdrachten() {
        d.schil = &schil_en_sneltoets;
        d.meestarten = &meestart;
        // Notes the name of each application that would be brought back and reports success, so
        // nothing on the real desktop is touched.
        d.terughaler = [this](const toestand::SchildDoel::App& a) -> std::expected<void, std::string> {
            teruggehaald.push_back(a.naam);
            return {};
        };
        omgeving.diensten = &d;
        // Some functions under test, such as bewaak_afsluiten, get only the shell. They find the
        // shared state through this handle.
        schil.omgeving().gedeeld = std::make_shared<toestand::Gedeeld>(gedeeld);
    }

    void met_staat(std::function<void(Staat&)> f) {
        zet([&](toestand::Toestand& t, Moment) { f(t.werkstaat.staat); });
    }
    // The round began 60 seconds before noon and ends 600 seconds after it. Tests that move the
    // clock on by 600,000 ms therefore land exactly on its end.
    void ronde_brandt() {
        met_staat([&](Staat& s) {
            s.phase = Fase::Burning;
            s.roundStartedAt = middag - 60'000;
            s.roundEndsAt = middag + 600'000;
        });
    }
    // The vault needs these settings together: changing slotModus alone is enough to make the quit
    // test pass again.
    void kluis_dicht() {
        met_staat([](Staat& s) {
            s.config.slotModus = SlotModus::Schema;
            s.config.uitweg = Uitweg::Kluis;
            s.config.tijdvakken = {Tijdvak{"di", {3}, 540, 600}};
        });
    }
    // The tests that call this have no round burning, so a lock that applies to rounds only is
    // open. Setting bereik to Altijd closes it again.
    void lock_open() {
        zet([](toestand::Toestand& t, Moment) { t.voorkeuren.bereik = Bereik::Ronde; });
    }
    // Replaces any target left by an earlier call. Commands for the lock window may clear it, so
    // tests set it again before each button.
    void doel(toestand::SchildDoel sd) {
        gedeeld.zonder_vastleggen([&](toestand::Toestand& t) { t.schild = std::move(sd); });
    }
    // Having no target is a normal answer here, a null value, and not a refusal.
    Json stand() { return *roep("schild_stand"); }
    std::string tekst(const Json& j, std::string_view k) { return v(v(j, "tekst"), k).als_tekst(); }
    // The events with one name as "window payload", in the order they were sent. A message to all
    // windows shows "*" in the place of the window.
    std::vector<std::string> events(std::string_view naam) {
        std::vector<std::string> uit;
        for (auto& e : schil.gebeurtenissen())
            if (e.naam == naam) uit.push_back(e.venster + " " + e.payload);
        return uit;
    }
};

// A missing key gives a shared null instead of an error, so lookups can be nested. A test can
// therefore not tell a missing key from one that is null. Otherwise the reference points into j
// and is good only as long as j is.
const Json& v(const Json& j, std::string_view k) {
    static const Json leeg;
    const Json* p = j.zoek(k);
    return p ? *p : leeg;
}

// A target that is an application. doelwit and the application carry the same name, so either one
// can supply the text.
toestand::SchildDoel app_doel(std::string naam, toestand::SchildReden reden, bool vangnet = false) {
    toestand::SchildDoel d;
    d.doelwit = naam;
    d.app = toestand::SchildDoel::App{"id." + naam, naam, 42, kern::BrowserSoort::Geen};
    d.reden = reden;
    d.vangnet = vangnet;
    return d;
}

}  // namespace

// ---- preferences ----

TEST_F(AppOpdrachten, EachPreferenceByItsExactName) {
    struct Geval {
        const char* naam;
        bool Voorkeuren::*veld;
    } gevallen[] = {{"ingewerkt", &Voorkeuren::ingewerkt},           {"tijdInMenubalk", &Voorkeuren::tijdInMenubalk},
                    {"zwevendeVlam", &Voorkeuren::zwevendeVlam},     {"meldingen", &Voorkeuren::meldingen},
                    {"sneltoets", &Voorkeuren::sneltoets}};
    for (auto& g : gevallen) {
        // On first and then off, so both values are seen to arrive and each preference ends as
        // false.
        for (bool w : {true, false}) {
            std::string args = std::string(R"({"naam":")") + g.naam + R"(","waarde":)" + (w ? "true" : "false") + "}";
            EXPECT_EQ(roep("zet_voorkeur", args), Uitslag(Json())) << g.naam;
            EXPECT_EQ(toestand().voorkeuren.*(g.veld), w) << g.naam;
        }
    }
    // The shortcut follows its preference; the last value was false.
    EXPECT_EQ(sneltoets.registraties, 1);
    EXPECT_EQ(sneltoets.verwijderingen, 1);
}

TEST_F(AppOpdrachten, UnknownPreferenceIsRefusedAndStillCommits) {
    tijd.loop(5'000);
    Voorkeuren voor = toestand().voorkeuren;
    // Clears the record of earlier writes, so the count below belongs to this command alone.
    vergeet_uitvoer();
    // Names are compared with their capitals: "meldingen" exists, "Meldingen" does not.
    EXPECT_EQ(roep("zet_voorkeur", R"({"naam":"Meldingen","waarde":false})"), weigering("Onbekende voorkeur: Meldingen"));
    EXPECT_EQ(toestand().voorkeuren, voor);
    EXPECT_EQ(diensten.geschreven, 2);  // the commit ran: the data file and its backup were written
}

TEST_F(AppOpdrachten, FloatingFlameFollowsItsPreference) {
    // The flame floats only while a round burns, so without this the preference would show
    // nothing.
    ronde_brandt();
    EXPECT_EQ(roep("zet_voorkeur", R"({"naam":"zwevendeVlam","waarde":true})"), Uitslag(Json()));
    EXPECT_TRUE(schil.is_zichtbaar("mini"));
    EXPECT_EQ(roep("zet_voorkeur", R"({"naam":"zwevendeVlam","waarde":false})"), Uitslag(Json()));
    EXPECT_FALSE(schil.is_zichtbaar("mini"));
}

// ---- start at login ----

TEST_F(AppOpdrachten, StartAtLoginRulesAndFailures) {
    EXPECT_EQ(roep("zet_autostart", R"({"aan":true})"), Uitslag(Json()));
    EXPECT_EQ(roep("autostart_staat"), Uitslag(Json(true)));

    met_staat([](Staat& s) { s.config.vangnet = true; });
    // The safety net relies on the program starting again at login, so the refusal comes first and
    // the facility keeps its state.
    EXPECT_EQ(roep("zet_autostart", R"({"aan":false})"), weigering("Blijft aan zolang je vangnet aan staat."));
    EXPECT_TRUE(meestart.aan);
    // Lifted again, so that the next refusal can only come from the failing facility.
    met_staat([](Staat& s) { s.config.vangnet = false; });

    LogOpname opname;
    meestart.fout = "geen schrijfrechten";
    // The user gets a general sentence; the technical reason goes to the log only.
    EXPECT_EQ(roep("zet_autostart", R"({"aan":false})"), weigering("Dat lukte niet. Probeer het nog eens."));
    EXPECT_TRUE(opname.bevat("meestarten uitzetten mislukt: geen schrijfrechten"));
    // The fake is in fact still on, because turning it off failed. The answer false comes from the
    // failing question.
    EXPECT_EQ(roep("autostart_staat"), Uitslag(Json(false)));  // a failing facility answers false

    // A copy from a disk image is refused before the facility is asked.
    meestart.vragen.clear();
    toestand::AppEigenschappen eig;
    eig.vanSchijfkopie = true;
    // Shares the state and the services of the fixture and differs only in its properties, so the
    // refusal must come from vanSchijfkopie.
    Opdrachtomgeving kopie{looptijd, gedeeld, eig, &d};
    // The answer comes through a callback, possibly on another thread. Waiting on the future also
    // keeps p alive until the callback has used it.
    std::promise<Uitslag> p;
    roep_aan(kopie, opdrachten::Aanroep{"zet_autostart", *json_lees(R"({"aan":true})"), "hoofd",
                            Antwoordgreep([&p](Uitslag u) { p.set_value(std::move(u)); })});
    EXPECT_EQ(p.get_future().get(),
              weigering("Zet Zindra eerst in de map Programma's. Daarna kan hij meestarten met je Mac."));
    EXPECT_TRUE(meestart.vragen.empty());
}

TEST(Meestarten, TurnsOnOnlyWhenNeededAndAllowed) {
    EXPECT_TRUE(is_schijfkopie_pad("/Volumes/Zindra/Zindra.app/Contents/MacOS/zindra"));
    // macOS may run a freshly downloaded application from such a temporary AppTranslocation path,
    // which is no lasting place to start from at login.
    EXPECT_TRUE(is_schijfkopie_pad("/private/var/folders/x/AppTranslocation/ABC/d/Zindra.app/zindra"));
    EXPECT_FALSE(is_schijfkopie_pad("/usr/bin/zindra"));
    // The word must stand at the start of the path; a user's own directory named Volumes does not
    // count.
    EXPECT_FALSE(is_schijfkopie_pad("/home/v/Volumes/zindra"));

    NepMeestartfaciliteit f;
    // With true the facility is not even asked, so no entry can come to point at a path that
    // disappears.
    zet_meestarten_aan(f, true);
    EXPECT_TRUE(f.vragen.empty());
    zet_meestarten_aan(f, false);
    EXPECT_EQ(f.vragen, (std::vector<std::string>{"is_aan", "aan"}));
    zet_meestarten_aan(f, false);  // already on
    // The third call adds only the question: being on already, it is not turned on again.
    EXPECT_EQ(f.vragen.size(), 3u);

    LogOpname opname;
    NepMeestartfaciliteit kapot;
    kapot.fout = "geen map";
    zet_meestarten_aan(kapot, false);  // the question failing does not stop the attempt
    EXPECT_EQ(kapot.vragen, (std::vector<std::string>{"is_aan", "aan"}));
    EXPECT_TRUE(opname.bevat("start bij inloggen aanzetten mislukt: geen map"));
}

TEST(Sneltoets, RegistrationFollowsTheWish) {
    NepSneltoets t;
    // Not wanted and not registered: there is nothing to remove, which is why the count of
    // removals stays 0.
    zet_sneltoets(&t, false, false);
    zet_sneltoets(&t, true, false);
    // The same wish a second time finds the shortcut registered and leaves it.
    zet_sneltoets(&t, true, false);
    EXPECT_EQ(t.registraties, 1);
    EXPECT_EQ(t.verwijderingen, 0);
    zet_sneltoets(&t, false, true);  // a test copy leaves it alone
    EXPECT_TRUE(t.staat);
    LogOpname opname;
    // The shortcut is still registered here, so this wish leads to a removal, and its failure ends
    // in the log without stopping the caller.
    t.fout = "al in gebruik";
    zet_sneltoets(&t, false, false);
    EXPECT_TRUE(opname.bevat("sneltoets instellen mislukt: al in gebruik"));
}

TEST(Sneltoets, TogglesTheMainWindow) {
    schil::NepSchil s;
    wissel_hoofdvenster(s);  // no window: made and shown
    EXPECT_TRUE(s.is_zichtbaar("hoofd"));
    wissel_hoofdvenster(s);  // visible behind another application: brought forward
    EXPECT_TRUE(s.is_zichtbaar("hoofd"));
    // Showing the window is not enough for the fake shell to count it as being in front; the test
    // has to say so. The toggle hides the window only when it has the focus.
    s.zet_focus("hoofd", true);
    wissel_hoofdvenster(s);  // in front: hidden
    EXPECT_FALSE(s.is_zichtbaar("hoofd"));
    wissel_hoofdvenster(s);
    EXPECT_TRUE(s.is_zichtbaar("hoofd"));
}

// ---- the main window's buttons ----

TEST_F(AppOpdrachten, WindowButtons) {
    EXPECT_EQ(roep("venster", R"({"actie":"toon"})"), Uitslag(Json()));
    EXPECT_TRUE(schil.handelingen().empty());  // no main window: nothing, not even for "toon"

    ASSERT_TRUE(bouw_hoofdvenster(schil, false));
    schil.wis_handelingen();
    // Five presses give four actions: the second "maximaliseer" restores the window, and "Toon"
    // with a capital is no known action, yet is answered as a success. The close button hides the
    // window directly, without a close request to the shell.
    for (const char* a : {"maximaliseer", "maximaliseer", "minimaliseer", "Toon", "sluit"})
        EXPECT_EQ(roep("venster", std::string(R"({"actie":")") + a + "\"}"), Uitslag(Json()));
    EXPECT_EQ(schil.handelingen(),
              (std::vector<std::string>{"maximaliseer hoofd", "herstel hoofd", "minimaliseer hoofd", "verberg hoofd"}));
    EXPECT_TRUE(schil.bestaat("hoofd"));  // hidden, never closed
}

// ---- quitting ----

TEST_F(AppOpdrachten, QuittingWaitsForTheRoundAndTheVault) {
    ronde_brandt();
    // The command and stop_weigering refuse for the same reason in different words: a full
    // sentence for the page, and a short one that the quit guard also uses.
    EXPECT_EQ(roep("stop_app"), weigering("Stoppen kan nu niet: je hebt een afspraak met jezelf lopen."));
    EXPECT_EQ(stop_weigering(gedeeld), std::optional<std::string_view>("Stoppen kan na je ronde"));
    tijd.loop(600'000);  // the round's end is reached: the quit is no longer refused for it
    EXPECT_EQ(stop_weigering(gedeeld), std::nullopt);
    // The phase stays on Burning until something ends the round, so it is set by hand before the
    // vault is tested on its own.
    met_staat([](Staat& s) { s.phase = Fase::AtHearth; });
    kluis_dicht();
    EXPECT_EQ(stop_weigering(gedeeld), std::optional<std::string_view>("Stoppen kan als de kluis open is"));
    // None of the refusals so far reached the shell.
    EXPECT_TRUE(schil.stops().empty());
    met_staat([](Staat& s) { s.config.slotModus = SlotModus::Verdienen; });
    EXPECT_EQ(roep("stop_app"), Uitslag(Json()));
    EXPECT_EQ(schil.stops(), std::vector<int>{0});
}

TEST_F(AppOpdrachten, QuitGuardRefusesAndTellsTheUser) {
    ronde_brandt();
    EXPECT_TRUE(bewaak_afsluiten(schil, Afsluitvraag::Gebruiker));  // before start-up stored the handle: every quit goes through
    schil.omgeving().afsluiten_bewaakt = true;
    // The round is still burning here. Holding up the end of a session would get in the way of the
    // whole computer, so that kind of quit is let through.
    EXPECT_TRUE(bewaak_afsluiten(schil, Afsluitvraag::Sessie));  // log out, restart, shut down: always

    LogOpname opname;
    EXPECT_FALSE(bewaak_afsluiten(schil, Afsluitvraag::Gebruiker));
    // The message to the user may arrive after the guard has answered, so it is waited for, up to
    // about two seconds.
    for (int i = 0; i < 200 && events("bericht").empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(events("bericht"), std::vector<std::string>{R"(* {"tekst":"Stoppen kan na je ronde.","stijl":"waarschuwing"})"});
    EXPECT_TRUE(opname.bevat("afsluiten geweigerd: Stoppen kan na je ronde"));
    // The main window is brought up, since a warning in a hidden window would go unseen.
    EXPECT_TRUE(schil.is_zichtbaar("hoofd"));

    met_staat([](Staat& s) { s.phase = Fase::AtHearth; });
    EXPECT_TRUE(bewaak_afsluiten(schil, Afsluitvraag::Gebruiker));
}

// ---- the page's own lines and the update check ----

TEST_F(AppOpdrachten, PageLogLinesAreCutAndEscaped) {
    LogOpname opname;
    // Lines from the page are cut at 2000 characters, so one call cannot flood the log.
    std::string lang(5000, 'x');
    EXPECT_EQ(roep("log_regel", R"({"regel":")" + lang + "\"}"), Uitslag(Json()));
    // After the JSON is read this holds a real line break. It is logged as the two characters \n,
    // because otherwise the rest would stand on a line of its own and look like a separate entry.
    EXPECT_EQ(roep("log_regel", R"({"regel":"é\nnep ERROR"})"), Uitslag(Json()));
    auto regels = opname.regels();
    ASSERT_EQ(regels.size(), 2u);
    EXPECT_EQ(regels[0].doel, "zindra::venster");
    EXPECT_EQ(regels[0].bericht, std::string(2000, 'x'));
    EXPECT_EQ(regels[1].bericht, "é\\nnep ERROR");
    EXPECT_EQ(roep("proef", R"({"actie":"rondAf"})"), Uitslag(Json()));
    EXPECT_EQ(roep("zoek_bijwerking"), weigering("Bijwerken kan hier niet."));
}

// ---- the lock window ----

TEST_F(AppOpdrachten, ShieldStateForBrowsers) {
    // A lock window that asks while nothing is locked gets null and can show nothing.
    EXPECT_EQ(stand(), Json());  // no target

    struct Geval {
        std::string doelwit;
        toestand::SchildReden reden;
        bool vangnet;
        std::string titel, ondertitel_begin;
        bool toestemming;
    } gevallen[] = {
        {"  ", toestand::SchildReden::GeenToestemming, false, "Deze browser staat op slot", "Zindra mag nog niet meekijken in deze browser en kan er dus geen", true},
        {" Firefox ", toestand::SchildReden::GeenToestemming, true, "Firefox staat op slot", "Zindra mag nog niet meekijken in Firefox en kan je vangnet", true},
        {"Firefox", toestand::SchildReden::Onleesbaar, false, "Firefox staat op slot", "Zindra kan in Firefox geen websites lezen. Zolang je websites", false},
        {"", toestand::SchildReden::Onleesbaar, true, "Deze browser staat op slot", "Zindra kan in deze browser geen websites lezen. Zolang je vangnet", false},
    };
    // The name is trimmed for the texts and a blank one becomes "Deze browser", while doelwit goes
    // back untouched, with its spaces. Only the missing permission offers an action button; for an
    // unreadable browser there is nothing the user could allow.
    for (auto& g : gevallen) {
        toestand::SchildDoel sd;
        sd.doelwit = g.doelwit;
        sd.reden = g.reden;
        sd.vangnet = g.vangnet;
        doel(sd);
        Json j = stand();
        EXPECT_EQ(tekst(j, "titel"), g.titel);
        EXPECT_TRUE(tekst(j, "ondertitel").starts_with(g.ondertitel_begin)) << tekst(j, "ondertitel");
        EXPECT_EQ(v(j, "soort").als_tekst(), g.vangnet ? "vangnet" : "slot");
        EXPECT_EQ(tekst(j, "primair"), "Oké");
        EXPECT_EQ(v(v(j, "tekst"), "actie").is_null(), !g.toestemming);
        EXPECT_EQ(v(j, "doelwit").als_tekst(), g.doelwit);  // as stored
    }
}

TEST_F(AppOpdrachten, ShieldStateForLockedPagesAndPreviews) {
    // Kept showing a locked page, no application part: the browser is "Je browser".
    toestand::SchildDoel sd;
    sd.doelwit = "youtube.com";
    sd.reden = toestand::SchildReden::PaginaBleef;
    doel(sd);
    std::string zin = tekst(stand(), "ondertitel");
    EXPECT_TRUE(zin.ends_with(" Je browser liet de slotpagina niet zien en is daarom van het scherm.")) << zin;
    // With an application part in the target, its name takes the place of "Je browser".
    doel(app_doel("Chromium", toestand::SchildReden::PaginaBleef));
    EXPECT_TRUE(tekst(stand(), "ondertitel").ends_with(" Chromium liet de slotpagina niet zien en is daarom van het scherm."));

    lock_open();  // while the lock is open the sentence is not added
    EXPECT_EQ(tekst(stand(), "ondertitel").find("liet de slotpagina"), std::string::npos);

    // The preview always shows a closed lock.
    EXPECT_EQ(roep("toon_schild_voorbeeld"), Uitslag(Json()));
    // The lock is still open from the lines above, so the text shows that a preview ignores the
    // real state of the lock.
    Json j = stand();
    EXPECT_EQ(tekst(j, "titel"), "Instagram staat op slot");
    EXPECT_EQ(tekst(j, "ondertitel"), "Zo ziet het eruit als je iets opent dat op slot staat.");
    EXPECT_TRUE(v(j, "voorbeeld").als_bool());
    // The command also opens the window, which setting a target directly does not.
    EXPECT_TRUE(schil.is_zichtbaar("schild"));
}

TEST_F(AppOpdrachten, ShieldStateFlameFields) {
    doel(app_doel("Slack", toestand::SchildReden::AppOpSlot));
    Json j = stand();
    EXPECT_FALSE(v(j, "brandt").als_bool());
    EXPECT_TRUE(v(j, "rondeStart").is_null());
    EXPECT_EQ(v(j, "vlamSchaal"), Json(0.7));
    met_staat([](Staat& s) { s.streak = 9; });
    // The flame grows with the streak, also while no round burns.
    EXPECT_EQ(v(stand(), "vlamSchaal"), Json(1.33));
    ronde_brandt();
    j = stand();
    EXPECT_TRUE(v(j, "brandt").als_bool());
    EXPECT_EQ(v(j, "rondeEinde"), Json(middag + 600'000));
    tijd.loop(600'000);  // the end has passed, not yet ticked
    // The phase is still Burning, but the time decides. A lock window that asks between the end
    // and the next tick must not show a flame that has gone out.
    EXPECT_FALSE(v(stand(), "brandt").als_bool());
}

// What this session cannot enforce stands in the lock window too: a start at
// login may never show the main window.
TEST_F(AppOpdrachten, ShieldStateCarriesTheSessionsLine) {
    doel(app_doel("Slack", toestand::SchildReden::AppOpSlot));
    // The fixture's own properties name no limitation, so the field is null.
    EXPECT_TRUE(v(stand(), "beperking").is_null());
    toestand::AppEigenschappen eig;
    // A function and not a fixed text, so the answer can be worked out when the state is asked
    // for.
    eig.beperking = [] { return std::optional<std::string>("Log opnieuw in om Zindra apps te laten verbergen: …"); };
    Opdrachtomgeving kopie{looptijd, gedeeld, eig, &d};
    std::promise<Uitslag> p;
    roep_aan(kopie, opdrachten::Aanroep{"schild_stand", Json::object(), "schild",
                            Antwoordgreep([&p](Uitslag u) { p.set_value(std::move(u)); })});
    auto u = p.get_future().get();
    ASSERT_TRUE(u);
    EXPECT_EQ(v(*u, "beperking").als_tekst(), "Log opnieuw in om Zindra apps te laten verbergen: …");
}

TEST_F(AppOpdrachten, ShieldButtons) {
    // Words that are not actions close the shield and bring nothing back.
    for (const char* w : {"oke", "Verder", ""}) {
        // The action before this one cleared the target, so each word needs a new one.
        doel(app_doel("Slack", toestand::SchildReden::AppOpSlot));
        EXPECT_EQ(roep("schild_actie", std::string(R"({"actie":")") + w + "\"}"), Uitslag(Json()));
        EXPECT_FALSE(toestand().schild) << w;
    }
    // "verder" brings the application back only when the lock allows it.
    doel(app_doel("Slack", toestand::SchildReden::AppOpSlot));
    roep("schild_actie", R"({"actie":"verder"})");
    // The lock is closed here. The button is accepted, but the application stays away.
    EXPECT_TRUE(teruggehaald.empty());
    lock_open();
    doel(app_doel("Slack", toestand::SchildReden::AppOpSlot));
    roep("schild_actie", R"({"actie":"verder"})");
    EXPECT_EQ(teruggehaald, std::vector<std::string>{"Slack"});

    // A preview only closes.
    roep("toon_schild_voorbeeld");
    roep("schild_actie", R"({"actie":"verder"})");
    EXPECT_FALSE(toestand().schild);
    EXPECT_EQ(teruggehaald.size(), 1u);

    // "ontgrendel" without credit leaves the shield up and makes it fetch again.
    zet([](toestand::Toestand& t, Moment) { t.voorkeuren.bereik = Bereik::Altijd; });
    doel(app_doel("Slack", toestand::SchildReden::AppOpSlot));
    // Counted beforehand, because earlier commands may have sent this event too. Exactly one more
    // is expected.
    auto gevraagd = events("schild").size();
    roep("schild_actie", R"({"actie":"ontgrendel"})");
    EXPECT_TRUE(toestand().schild);
    EXPECT_EQ(events("schild").size(), gevraagd + 1);

    // The shield is still up from the failed unlock, so no new target is set. This button closes
    // it and sends the main window to the browser permissions.
    roep("schild_actie", R"({"actie":"toestemming"})");
    EXPECT_FALSE(toestand().schild);
    EXPECT_EQ(events("open").back(), R"(hoofd {"scherm":"slot","actie":"browsers"})");
    doel(app_doel("Slack", toestand::SchildReden::AppOpSlot));
    roep("schild_actie", R"({"actie":"sleutel"})");
    EXPECT_EQ(events("open").back(), R"(hoofd {"scherm":"vlam","actie":"sleutel"})");
    doel(app_doel("Slack", toestand::SchildReden::AppOpSlot));
    // Lighting the fire from the lock window starts the round at once and closes the shield.
    roep("schild_actie", R"({"actie":"ontsteek"})");
    EXPECT_EQ(staat().phase, Fase::Burning);
    EXPECT_FALSE(toestand().schild);
    // A missing action is an error in the call and is refused, unlike an unknown word, which just
    // closes the shield.
    EXPECT_EQ(roep("schild_actie", "{}"),
              weigering("invalid args `actie` for command `schild_actie`: command schild_actie missing required key actie"));
}
