/*
 * Builds the view from a state, a moment and the app context, writes it as JSON and compares that
 * with what is expected. The fixture holds a fresh state, which the tests alter directly before
 * they ask for the whole text or for one field. No view is kept between two questions, so the
 * order of changes and questions within a test is what decides the outcome.
 */
#include "app/toestand/beeld.hpp"

#include <gtest/gtest.h>

#include "app/basis/context.hpp"
#include "tests/app/app_opstelling.hpp"
#include "tests/app/nep_tijd.hpp"

using namespace zindra::app;
using namespace zindra::app::test;
using namespace zindra::kern;

namespace {

// tijd stands before ctx because ctx is built from it and members are initialised in the order of
// their declaration.
struct BeeldTest : ::testing::Test {
    NepTijd tijd;
    basis::AppContext ctx{tijd};
    toestand::Toestand t = verse_toestand("/nergens");

    std::string tekst(Moment nu = middag, const toestand::AppEigenschappen& eig = {}) {
        return json_schrijf(toestand::beeld_naar_json(toestand::maak_beeld(t, nu, ctx, eig)));
    }
    // Follows a dotted path such as sync.status through nested objects. An absent name yields the
    // text ontbreekt, so a misspelt path shows up as a failed comparison instead of a null pointer
    // being followed.
    Json veld(std::string_view pad) {
        Json w = toestand::beeld_naar_json(toestand::maak_beeld(t, middag, ctx, {}));
        const Json* p = &w;
        // For sync.status the first pass takes the characters from 0 up to 4 and goes on at 5; the
        // second finds no dot, ends at 11 and sets van to 12, past the size, which stops the loop.
        for (std::size_t van = 0; van <= pad.size();) {
            std::size_t tot = pad.find('.', van);
            if (tot == std::string_view::npos) tot = pad.size();
            p = p->zoek(pad.substr(van, tot - van));
            if (!p) return Json("ontbreekt");
            van = tot + 1;
        }
        return *p;
    }
};

}  // namespace

// The text is compared whole, so a field added, renamed or moved breaks this test. The week covers
// seven days up to and including 2026-12-14, a Monday, and carries the first letters of the Dutch
// day names.
TEST_F(BeeldTest, AFreshState) {
    EXPECT_EQ(
        tekst(),
        R"({"app":{"beperking":null,"klokVerschil":0,"platform":"linux","proef":false,"systeemvak":true,"vakTijd":true,"vanSchijfkopie":false,"versie":"1.0.0"},)"
        R"("apps":[],"besteDag":null,)"
        R"("bijwerken":{"fout":null,"gekeken":null,"kan":false,"nieuw":null,"pagina":"","procent":null,"stand":"onbekend","vast":null,"versie":null,"zelf":false},)"
        R"("bureaublad":{"appsLinux":[],"appsMacos":[],"appsWindows":[],"sites":[]},"chipsInGebruik":false,"dagReeks":0,"dagSleutel":"2026-12-14",)"
        R"("haardBekend":false,"handmatig":true,"langsteDagReeks":0,"meestartenVast":null,"pauzeActief":false,"scrollActief":false,)"
        R"("slot":{"hier":{"soort":"altijd"},"kluisDicht":false,"lopendTijdvakEinde":null,"reden":{"soort":"altijd"},)"
        R"("sleutelBlokkade":{"soort":"nietNodig"},"sommenVoorSleutel":3,"vangnetActief":false,"volgendTijdvakStart":null},)"
        R"("staat":{"config":{"dailyGoal":4,"earnMinutes":10,"focusMinutes":25,"longBreakMinutes":15,"shortBreakMinutes":5,)"
        R"("sleutelMinuten":5,"slotModus":"verdienen","strictChips":false,"tijdvakken":[],"uitweg":"sommen","vangnet":false},)"
        R"("knownRoles":[],"laatsteRondeStart":null,"lastGoalCelebrationDay":null,"pauseEndsAt":null,"phase":"atHearth",)"
        R"("rondesGezien":[],"roundEndsAt":null,"roundStartedAt":null,"scrollEndsAt":null,"scrollStartedAt":null,)"
        R"("sessiesGezien":[],"stats":{},"streak":0,"tegoedSeconds":0,"totalRounds":0,"vangnetUitVanaf":null,)"
        R"("volgendeSleutelVanaf":null},)"
        R"("statusRegel":"De vlam wacht op jou",)"
        R"("sync":{"apparaten":[],"gekoppeld":false,"laatsteSync":null,"status":"uit","verzoek":null,"wachtend":0},)"
        R"("tegoedMinuten":0,"toestemmingNodig":[],"totaalFocusMinuten":0,)"
        R"("vandaag":{"aborted":0,"earnedMinutes":0,"focusMinutes":0,"rounds":0,"sleutels":0,"spentMinutes":0},)"
        R"("verdientTegoed":true,"vlamSchaal":0.7,)"
        R"("voorkeuren":{"apparaatNaam":"Mac","bereik":"altijd","ingewerkt":false,"meldingen":true,"sneltoets":true,"tijdInMenubalk":true,"zwevendeVlam":false},)"
        R"("week":[{"dag":"2026-12-08","focusMinuten":0,"letter":"D","rondes":0,"vandaag":false},)"
        R"({"dag":"2026-12-09","focusMinuten":0,"letter":"W","rondes":0,"vandaag":false},)"
        R"({"dag":"2026-12-10","focusMinuten":0,"letter":"D","rondes":0,"vandaag":false},)"
        R"({"dag":"2026-12-11","focusMinuten":0,"letter":"V","rondes":0,"vandaag":false},)"
        R"({"dag":"2026-12-12","focusMinuten":0,"letter":"Z","rondes":0,"vandaag":false},)"
        R"({"dag":"2026-12-13","focusMinuten":0,"letter":"Z","rondes":0,"vandaag":false},)"
        R"({"dag":"2026-12-14","focusMinuten":0,"letter":"M","rondes":0,"vandaag":true}]})");
}

TEST_F(BeeldTest, DerivedValues) {
    auto& s = t.werkstaat.staat;
    s.tegoedSeconds = 119;
    EXPECT_EQ(veld("tegoedMinuten"), Json(1));
    // The division truncates towards zero: -119 seconds is -1 minute and not -2, just as 119
    // seconds is 1.
    s.tegoedSeconds = -119;
    EXPECT_EQ(veld("tegoedMinuten"), Json(-1));

    // strictChips by itself leaves handmatig true; it takes a known role as well. The role bureau
    // is enough for that and for chipsInGebruik, but not for haardBekend.
    s.config.strictChips = true;
    EXPECT_EQ(veld("handmatig"), Json(true));
    s.knownRoles = {"bureau"};
    EXPECT_EQ(veld("handmatig"), Json(false));
    EXPECT_EQ(veld("haardBekend"), Json(false));
    EXPECT_EQ(veld("chipsInGebruik"), Json(true));

    s.streak = 12;
    EXPECT_EQ(veld("vlamSchaal"), Json(1.33));

    s.phase = Fase::Burning;
    // The round began a minute before middag and ends a minute after it, so it is still running at
    // the moment of the view and both fields give it as the reason.
    s.roundStartedAt = middag - 60'000;
    s.roundEndsAt = middag + 60'000;
    EXPECT_EQ(veld("bijwerken.vast"), Json("Bijwerken kan na je ronde"));
    EXPECT_EQ(veld("meestartenVast"), Json("Uitzetten kan na je ronde"));
    EXPECT_EQ(veld("statusRegel"), Json("Focus · de vlam brandt"));

    // The 14th has no round yet, so the streak is the 13th and the 12th. The 10th and the 13th tie
    // at 5 rounds and the later one is best. The total is 50 + 125 + 100 = 275.
    s.stats["2026-12-12"] = DagStats{2, 0, 50, 0, 0, 0};
    s.stats["2026-12-13"] = DagStats{5, 0, 125, 0, 0, 0};
    s.stats["2026-12-10"] = DagStats{5, 1, 100, 0, 0, 0};
    EXPECT_EQ(veld("dagReeks"), Json(2));
    EXPECT_EQ(veld("langsteDagReeks"), Json(2));
    EXPECT_EQ(json_schrijf(veld("besteDag")), R"({"dag":"2026-12-13","focusMinuten":125,"rondes":5})");
    EXPECT_EQ(veld("totaalFocusMinuten"), Json(275));
}

TEST_F(BeeldTest, SyncStatusWords) {
    EXPECT_EQ(veld("sync.status"), Json("uit"));
    t.boek.koppeling = Koppeling{"v", "a", "t"};
    t.syncStand = toestand::SyncStand::NogNiet;
    EXPECT_EQ(veld("sync.status"), Json("bezig"));
    t.syncStand = toestand::SyncStand::Mislukt;
    EXPECT_EQ(veld("sync.status"), Json("offline"));
    t.syncStand = toestand::SyncStand::Bij;
    EXPECT_EQ(veld("sync.status"), Json("bij"));
    // The stand is still Bij here; the live connection lifts the word from bij to live.
    t.liveVerbonden = true;
    EXPECT_EQ(veld("sync.status"), Json("live"));
}

TEST_F(BeeldTest, BrowsersWaitingForPermissionAreNamed) {
    t.toestemmingNodig = {{"org.mozilla.firefox", "Firefox"}, {"com.google.chrome", "Google Chrome"}};
    // The order follows the ids, com before org, and not the names, where Firefox would come
    // first.
    EXPECT_EQ(json_schrijf(veld("toestemmingNodig")), R"(["Google Chrome","Firefox"])");
}

TEST_F(BeeldTest, ThisComputersListIsTheLinuxListAndTheTrayIsReported) {
    t.bureaublad.macos = {{"com.hnc.Discord", "Discord"}};
    t.bureaublad.linux = {{"steam", "Steam"}};
    EXPECT_EQ(json_schrijf(veld("apps")), R"([{"id":"steam","naam":"Steam"}])");
    EXPECT_EQ(json_schrijf(veld("bureaublad.appsLinux")), R"([{"id":"steam","naam":"Steam"}])");
    EXPECT_EQ(json_schrijf(veld("bureaublad.appsMacos")), R"([{"id":"com.hnc.Discord","naam":"Discord"}])");
    ctx.systeemvak = false;
    EXPECT_EQ(veld("app.systeemvak"), Json(false));
}

TEST_F(BeeldTest, NeverCarriesASecret) {
    t.voorkeuren.slotToken = "slot-token-0123456789abcdef012345";
    t.boek.koppeling = Koppeling{"vuur-1", "apparaat-1", "koppel-token-geheim"};
    t.verzoek = toestand::Antwoord{"ABCD2345", "verzoek-geheim", middag + 60'000};
    // The search covers the whole text, so a secret is found under whatever field it might turn
    // up.
    std::string s = tekst();
    for (const char* geheim : {"slot-token-0123456789abcdef012345", "koppel-token-geheim", "verzoek-geheim"})
        EXPECT_EQ(s.find(geheim), std::string::npos) << geheim;
    // The request does appear, but with its code and end alone: middag is 1797246000000, and
    // 60,000 ms are added.
    EXPECT_EQ(json_schrijf(veld("sync.verzoek")), R"({"code":"ABCD2345","verloopt":1797246060000})");
}
