/*
 * Pins down the text form of the app's data file: what is written, which texts are read or
 * refused, and what error comes back. Most reading rules sit in one table of small documents,
 * built by nested helpers and run by a single test that either inspects the result or expects a
 * refusal. A second group fills a document with awkward values and sends it through writing and
 * reading again. The last tests cover two neighbouring conversions, settings passed as an argument
 * and facts written as JSON.
 */
#include "app/opslag/bestand.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "app/opslag/boek_json.hpp"

using namespace zindra::app;
using namespace zindra::app::opslag;
using namespace zindra::kern;

namespace {

// Compared byte for byte, so key order and the absence of spaces count. The adjacent literals join
// into one string; a field added to the document, or a changed default, has to be added here as
// well.
const std::string standaard_tekst =
    R"({"staat":{"phase":"atHearth","pauseEndsAt":null,"roundStartedAt":null,"roundEndsAt":null,)"
    R"("scrollStartedAt":null,"scrollEndsAt":null,"streak":0,"tegoedSeconds":0,"totalRounds":0,"stats":{},)"
    R"("knownRoles":[],"config":{"focusMinutes":25,"shortBreakMinutes":5,"longBreakMinutes":15,"earnMinutes":10,)"
    R"("dailyGoal":4,"strictChips":false,"slotModus":"verdienen","tijdvakken":[],"uitweg":"sommen",)"
    R"("sleutelMinuten":5,"vangnet":false},"lastGoalCelebrationDay":null,"volgendeSleutelVanaf":null,)"
    R"("vangnetUitVanaf":null,"laatsteRondeStart":null,"rondesGezien":[],"sessiesGezien":[]},)"
    R"("bureaublad":{"sites":[],"appsMacos":[],"appsWindows":[],"appsLinux":[]},)"
    R"("boek":{"koppeling":null,"versie":0,"tijdperk":0,"basis":{},"ruw":{},"wachtrij":[],)"
    R"("server":{"totalen":{"tegoed":0,"rondes":0},"dagen":{}},"inheems":true,"wisGepland":false,)"
    R"("eersteSyncGedaan":false,"apparaten":[],"laatsteSync":null,"klok":0},)"
    R"("voorkeuren":{"bereik":"altijd","ingewerkt":false,"apparaatNaam":"Mac","tijdInMenubalk":true,)"
    R"("zwevendeVlam":false,"meldingen":true,"sneltoets":true,"slotToken":"","versie":"","onderweg":null}})";

// Ties three things together: the defaults write this text, this text reads back as the defaults,
// and an empty object yields the same document because missing members take their default.
TEST(Bestand, FreshDocumentHasItsExactText) {
    EXPECT_EQ(opslag::bestand_naar_tekst(opslag::standaard_bestand()), standaard_tekst);
    auto terug = opslag::bestand_uit_tekst(standaard_tekst);
    ASSERT_TRUE(terug.has_value()) << terug.error();
    EXPECT_EQ(*terug, opslag::standaard_bestand());
    auto leeg = opslag::bestand_uit_tekst("{}");
    ASSERT_TRUE(leeg.has_value());
    EXPECT_EQ(*leeg, opslag::standaard_bestand());
}

TEST(Bestand, AFileOfAnEarlierVersionWithoutTheLinuxListLoads) {
    // Leaves out the other sections too, which is allowed as long as no unknown section name
    // stands beside the gap.
    auto oud = opslag::bestand_uit_tekst(R"({"bureaublad":{"sites":["x.nl"],"appsMacos":[{"id":"com.a","naam":"A"}],"appsWindows":[]}})");
    ASSERT_TRUE(oud.has_value()) << oud.error();
    EXPECT_EQ(oud->bureaublad.macos, (std::vector<AppRef>{{"com.a", "A"}}));
    EXPECT_TRUE(oud->bureaublad.linux.empty());
    // The reverse case: a list for one platform loads without the other two being present.
    auto nieuw = opslag::bestand_uit_tekst(R"({"bureaublad":{"appsLinux":[{"id":"discord","naam":"Discord"}]}})");
    ASSERT_TRUE(nieuw.has_value()) << nieuw.error();
    EXPECT_EQ(nieuw->bureaublad.linux, (std::vector<AppRef>{{"discord", "Discord"}}));
}

// One row of the reading table. With controle set, the text must load and the lambda inspects the
// result; with nullptr it must be refused, and an empty fout then means that the wording of the
// error is left open.
struct Geval {
    const char* naam;
    std::string tekst;
    std::function<void(const opslag::Bestand&)> controle;  // null when the text must be refused
    std::string fout = "";                          // exact error, when given
};

// The helpers take bare members without braces and wrap them in their section. As the result is
// plain text, a row can hold repeated keys or malformed numbers that a JSON object could not
// express.
std::string staat(const std::string& leden) { return R"({"staat":{)" + leden + "}}"; }
// Nests through staat: config("X") gives {"staat":{"config":{X}}}.
std::string config(const std::string& leden) { return staat(R"("config":{)" + leden + "}"); }
std::string boek(const std::string& leden) { return R"({"boek":{)" + leden + "}}"; }
// Wraps the members in a list of exactly one window.
std::string vak(const std::string& leden) { return config(R"("tijdvakken":[{)" + leden + "}]"); }

// A record may also be written as an array in field order. Windows and links, whose keys are
// required, need the full length; preferences and facts may stop early and take defaults for the
// rest. An array longer than the record is refused: the preferences row has 11 elements for 10
// fields. For sections, a missing name alone or an unknown name alone is accepted, but both
// together count as damage, and the error names the first missing section in file order.
const Geval gevallen[] = {
    // lenient words fall back to their first word
    {"unknown phase word", staat(R"("phase":"brandend")"), [](auto& b) { EXPECT_EQ(b.staat.phase, Fase::AtHearth); }},
    {"phase as number", staat(R"("phase":3)"), [](auto& b) { EXPECT_EQ(b.staat.phase, Fase::AtHearth); }},
    {"phase null", staat(R"("phase":null)"), [](auto& b) { EXPECT_EQ(b.staat.phase, Fase::AtHearth); }},
    {"phase object with two keys", staat(R"("phase":{"burning":null,"carried":null})"),
     [](auto& b) { EXPECT_EQ(b.staat.phase, Fase::AtHearth); }},
    {"phase object form", staat(R"("phase":{"burning":null})"), [](auto& b) { EXPECT_EQ(b.staat.phase, Fase::Burning); }},
    {"phase object form with value", staat(R"("phase":{"burning":1})"),
     [](auto& b) { EXPECT_EQ(b.staat.phase, Fase::AtHearth); }},
    {"slotModus in other case", config(R"("slotModus":"Schema")"),
     [](auto& b) { EXPECT_EQ(b.staat.config.slotModus, SlotModus::Verdienen); }},
    {"uitweg word", config(R"("uitweg":"kluis")"), [](auto& b) { EXPECT_EQ(b.staat.config.uitweg, Uitweg::Kluis); }},
    {"uitweg number", config(R"("uitweg":2)"), [](auto& b) { EXPECT_EQ(b.staat.config.uitweg, Uitweg::Sommen); }},
    // the strict word
    {"bereik unknown word", R"({"voorkeuren":{"bereik":"soms"}})", nullptr,
     "unknown variant `soms`, expected `altijd` or `ronde`"},
    {"bereik number", R"({"voorkeuren":{"bereik":1}})", nullptr},
    {"bereik object form", R"({"voorkeuren":{"bereik":{"ronde":null}}})",
     [](auto& b) { EXPECT_EQ(b.voorkeuren.bereik, Bereik::Ronde); }},
    // windows: every key required, days 0..255
    {"window without end", vak(R"("id":"a","dagen":[2],"startMinuut":1)"), nullptr, "missing field `eindMinuut`"},
    {"window names first missing", vak(R"("id":"a","eindMinuut":1)"), nullptr, "missing field `dagen`"},
    {"window days collapse", vak(R"("id":"a","dagen":[2,2,7],"startMinuut":540,"eindMinuut":600)"),
     [](auto& b) {
         // Guards the index below. A fatal assertion inside a lambda leaves only that lambda, so
         // the table goes on with the next row.
         ASSERT_EQ(b.staat.config.tijdvakken.size(), 1u);
         EXPECT_EQ(b.staat.config.tijdvakken[0].dagen, (std::set<std::uint8_t>{2, 7}));
         // The days are a set, so [2,2,7] is also written back as [2,7]: the repeat is gone from
         // the file after the next save.
         EXPECT_NE(opslag::bestand_naar_tekst(b).find(R"("dagen":[2,7])"), std::string::npos);
     }},
    {"window day 256", vak(R"("id":"a","dagen":[256],"startMinuut":1,"eindMinuut":2)"), nullptr},
    {"window day -1", vak(R"("id":"a","dagen":[-1],"startMinuut":1,"eindMinuut":2)"), nullptr},
    {"window as array", config(R"("tijdvakken":[["a",[1],3,4]])"),
     [](auto& b) { EXPECT_EQ(b.staat.config.tijdvakken.at(0), (Tijdvak{"a", {1}, 3, 4})); }},
    {"window array too short", config(R"("tijdvakken":[["a",[1],3]])"), nullptr},
    {"window array too long", config(R"("tijdvakken":[["a",[1],3,4,5]])"), nullptr},
    // integers
    {"fraction refused", config(R"("focusMinutes":25.0)"), nullptr},
    {"exponent refused", config(R"("focusMinutes":1e2)"), nullptr},
    {"beyond i64 refused", staat(R"("streak":9223372036854775808)"), nullptr},
    {"i64 extremes kept", staat(R"("streak":-9223372036854775808,"totalRounds":9223372036854775807)"),
     [](auto& b) {
         // Both ends of the i64 range must survive unclipped; the row above, one past the maximum,
         // is refused instead of wrapping.
         EXPECT_EQ(b.staat.streak, INT64_MIN);
         EXPECT_EQ(b.staat.totalRounds, INT64_MAX);
     }},
    {"zero minutes kept", config(R"("focusMinutes":0)"), [](auto& b) { EXPECT_EQ(b.staat.config.focusMinutes, 0); }},
    {"null for a plain integer", staat(R"("streak":null)"), nullptr},
    {"null for an optional", staat(R"("roundEndsAt":null,"pauseEndsAt":5)"),
     [](auto& b) {
         // Null means "no value" only for optional fields; the same null for streak is refused in
         // the row above.
         EXPECT_FALSE(b.staat.roundEndsAt);
         EXPECT_EQ(b.staat.pauseEndsAt, 5);
     }},
    // keys
    {"known key twice", staat(R"("streak":1,"streak":2)"), nullptr, "duplicate field `streak`"},
    {"unknown keys skipped everywhere", R"({"x":{"y":[1,2.5,null]},"staat":{"onbekend":{"a":1,"a":2},"streak":3}})",
     [](auto& b) {
         // The unknown member holds the key "a" twice and still loads: the duplicate check does
         // not extend into skipped values. Skipped members are not kept either, so writing the
         // document again loses them.
         EXPECT_EQ(b.staat.streak, 3);
         EXPECT_EQ(opslag::bestand_naar_tekst(b).find("onbekend"), std::string::npos);
     }},
    {"text after the value", "{} x", nullptr},
    {"line break after the value", "{}\n", [](auto& b) { EXPECT_EQ(b, opslag::standaard_bestand()); }},
    {"record of the wrong type", R"({"staat":5})", nullptr},
    {"record array too long", R"({"voorkeuren":["altijd",false,"M",true,false,true,true,"t","v",null,1]})", nullptr},
    // record as array, sets and maps
    {"preferences as array", R"({"voorkeuren":["ronde"]})",
     [](auto& b) {
         // Only the first element is given, so the other fields must come from
         // standaard_voorkeuren.
         opslag::Voorkeuren v = opslag::standaard_voorkeuren();
         v.bereik = Bereik::Ronde;
         EXPECT_EQ(b.voorkeuren, v);
     }},
    {"roles collapse and sort", staat(R"("knownRoles":["haard","bureau","haard"])"),
     [](auto& b) {
         // Three words with one repeated leave two, and they are written in sorted order, not in
         // the order of the file. Stamps, in contrast, keep both order and repeats.
         EXPECT_EQ(b.staat.knownRoles.size(), 2u);
         EXPECT_NE(opslag::bestand_naar_tekst(b).find(R"("knownRoles":["bureau","haard"])"), std::string::npos);
     }},
    {"repeated day key keeps the later", staat(R"("stats":{"2026-01-02":{"rounds":1},"2026-01-02":{"rounds":4}})"),
     [](auto& b) { EXPECT_EQ(b.staat.stats.at("2026-01-02").rounds, 4); }},
    {"stamps kept as they stand", staat(R"("rondesGezien":[5,3,5])"),
     [](auto& b) { EXPECT_EQ(b.staat.rondesGezien, (std::vector<Moment>{5, 3, 5})); }},
    {"lists may not be null", R"({"bureaublad":{"sites":null}})", nullptr},
    // the ledger
    {"empty ledger is fresh", boek(""), [](auto& b) { EXPECT_EQ(b.boek, Boek{}); }},
    {"link without token", boek(R"("koppeling":{"vuur":"v","apparaat":"a"})"), nullptr, "missing field `token`"},
    {"link null", boek(R"("koppeling":null)"), [](auto& b) { EXPECT_FALSE(b.boek.koppeling); }},
    {"link as short array", boek(R"("koppeling":["v","a"])"), nullptr},
    {"link as array", boek(R"("koppeling":["v","a","t"])"),
     [](auto& b) { EXPECT_EQ(b.boek.koppeling, (Koppeling{"v", "a", "t"})); }},
    {"fact as short array", boek(R"("wachtrij":[["x",null,1]])"),
     [](auto& b) {
         // The third element lands in som.rounds: a fact's sums lie flat among its own fields and
         // are not a nested array. The null in second place leaves the day unset.
         Feit f;
         f.id = "x";
         f.som.rounds = 1;
         EXPECT_EQ(b.boek.wachtrij, std::vector<Feit>{f});
     }},
    {"fraction offset", boek(R"("klok":1.5)"), nullptr},
    {"version as text", boek(R"("versie":"3")"), nullptr},
    {"negative offset", boek(R"("klok":-2500)"), [](auto& b) { EXPECT_EQ(b.boek.klok, -2500); }},
    {"unknown member in ledger", boek(R"("onbekend":[1,2],"versie":4)"), [](auto& b) { EXPECT_EQ(b.boek.versie, 4); }},
    {"version twice", boek(R"("versie":1,"versie":1)"), nullptr, "duplicate field `versie`"},
    {"device array too long", boek(R"("apparaten":[["a","b","c",1,true,false,7]])"), nullptr},
    {"device with a null element", boek(R"("apparaten":[null])"), nullptr},
    {"base without value", boek(R"("basis":{"config":{"v":3}})"),
     [](auto& b) { EXPECT_EQ(b.boek.basis.at("config"), (Basis{3, Json()})); }},
    // a damaged section name is not an older file
    {"section name with a flipped bit", R"({"staat":{},"buseaublad":{"sites":["a.nl"]},"boek":{},"voorkeuren":{}})",
     nullptr, "missing field `bureaublad` beside unknown field `buseaublad`"},
    {"two damaged names", R"({"staat":{},"bureaublad":{},"boej":{},"woorkeuren":{}})", nullptr,
     "missing field `boek` beside unknown field `boej`"},
    {"unknown member beside every section", R"({"staat":{},"bureaublad":{},"boek":{},"voorkeuren":{},"buseaublad":1})",
     [](auto& b) { EXPECT_EQ(b, opslag::standaard_bestand()); }},
    {"section missing, nothing unknown", R"({"staat":{"streak":3}})", [](auto& b) { EXPECT_EQ(b.staat.streak, 3); }},
};

TEST(Bestand, ReadsByTheRules) {
    for (const auto& g : gevallen) {
        // Adds the row's name to failures, including those reported from inside its lambda.
        SCOPED_TRACE(g.naam);
        auto b = opslag::bestand_uit_tekst(g.tekst);
        if (g.controle) {
            // Ends the whole test, not just this row: after a text that unexpectedly fails to
            // load, the remaining rows are not run.
            ASSERT_TRUE(b.has_value()) << b.error();
            g.controle(*b);
        } else {
            ASSERT_FALSE(b.has_value());
            // Rows without an expected text only assert that reading fails, so their wording can
            // change freely.
            if (!g.fout.empty()) {
                EXPECT_EQ(b.error(), g.fout);
            }
        }
    }
}

// Error texts may travel further than the file, and the file holds tokens. The inputs fail in
// different ways: a wrong type after a valid token, a token without quotes that breaks the JSON
// syntax, and a token of the wrong type.
TEST(Bestand, ErrorsNeverQuoteTheFile) {
    const char* teksten[] = {
        R"({"voorkeuren":{"slotToken":"a1b2c3d4e5f6a1b2c3d4e5f6a1b2c3d4","bereik":5}})",
        R"({"voorkeuren":{"slotToken":a1b2c3d4e5f6a1b2c3d4e5f6a1b2c3d4}})",
        R"({"boek":{"koppeling":{"vuur":"v","apparaat":"a","token":0}}})",
    };
    for (const char* t : teksten) {
        auto b = opslag::bestand_uit_tekst(t);
        ASSERT_FALSE(b.has_value()) << t;
        // Looks for the first four characters only, so even a shortened quote of the token would
        // be caught.
        EXPECT_EQ(b.error().find("a1b2"), std::string::npos) << b.error();
    }
    // A strange word is named, but cut short.
    auto lang = opslag::bestand_uit_tekst(R"({"voorkeuren":{"bereik":"a1b2c3d4e5f6a1b2c3d4e5f6a1b2c3d4"}})");
    ASSERT_FALSE(lang.has_value());
    // The fragment is the first 17 characters of the 32-character word, so an error may show at
    // most 16 of them in a row from its start.
    EXPECT_EQ(lang.error().find("a1b2c3d4e5f6a1b2c"), std::string::npos) << lang.error();
}

// A document with values chosen to break a careless writer or reader: extremes, unsorted lists,
// characters that need escaping and invalid UTF-8. It starts from the defaults, so fields not set
// here keep valid values.
opslag::Bestand vol_bestand() {
    opslag::Bestand b = opslag::standaard_bestand();
    Staat& s = b.staat;
    s.phase = Fase::Burning;
    s.roundStartedAt = 1700000000000;
    // Lies 1500000 after the start, which in milliseconds is 25 minutes, the default focusMinutes.
    s.roundEndsAt = 1700001500000;
    s.streak = -3;
    s.tegoedSeconds = INT64_MAX;
    s.stats["2026-01-01"] = DagStats{1, 2, 3, 4, 5, 6};
    s.stats["2025-12-31"] = DagStats{7, 0, 0, 0, 0, 1};
    s.knownRoles = {"haard", "bureau"};
    // 0 and 255 are the outer bounds for a day. The minutes have no such check: -5 and INT64_MAX
    // must come back as they are.
    s.config.tijdvakken = {Tijdvak{"w1", {1, 7}, 540, 1020}, Tijdvak{"w2", {0, 255}, -5, INT64_MAX}};
    s.config.slotModus = SlotModus::Schema;
    s.config.uitweg = Uitweg::Streng;
    s.lastGoalCelebrationDay = "2026-01-01";
    // Deliberately not ascending: a reader or writer that sorted the stamps would fail the
    // comparison.
    s.rondesGezien = {9, 4};
    b.bureaublad.sites = {"x.com", "quote\"and\\slash\n"};
    b.bureaublad.macos = {AppRef{"com.a", "A"}};
    b.bureaublad.windows = {AppRef{"b.exe", "B"}};
    b.bureaublad.linux = {AppRef{"org.example.Spel", "Spel"}};
    b.boek.koppeling = Koppeling{"v", "a", "t"};
    // Free-form JSON must pass through unchanged: a fraction, a null, 2^64-1, which does not fit
    // in an i64, and a negative zero whose sign is easily lost.
    b.boek.basis["sessie"] = Basis{4, *json_lees(R"({"z":1.5,"a":[null,18446744073709551615,-0.0]})")};
    // Repeats the key b. Whatever json_lees makes of that has to be the same after a round trip.
    b.boek.ruw["config"] = *json_lees(R"({"b":1,"a":{"b":2,"b":3}})");
    Feit f;
    f.id = "f1";
    f.dag = "2026-01-01";
    f.som = DagSom{1, 0, 25, 10, 0, 0};
    f.tg = 600;
    f.tt = 1;
    // The second fact is left at its defaults, so a fact without a day or any sums has to survive
    // too.
    b.boek.wachtrij = {f, Feit{}};
    b.boek.server.totalen = Totalen{60, 2};
    b.boek.server.dagen["2026-01-01"] = DagStats{2, 0, 50, 20, 0, 0};
    b.boek.apparaten = {Apparaat{"d1", "Laptop", "linux", 5, true, true}};
    b.boek.laatsteSync = 17;
    b.boek.klok = -2500;
    b.voorkeuren.apparaatNaam = "caf\xC3\xA9 \xE2\x82";  // cut in the middle of a character
    b.voorkeuren.slotToken = "0123456789abcdef0123456789abcdef";
    b.voorkeuren.onderweg = opslag::Onderweg{"1.2.0", true};
    return b;
}

// Compares text with text, since the broken device name is repaired on writing and a direct
// comparison of the documents would fail. The first text already holds the repaired name, so the
// second must equal it.
TEST(Bestand, WriteReadWriteIsIdentity) {
    for (const opslag::Bestand& b : {opslag::standaard_bestand(), vol_bestand()}) {
        std::string eerste = opslag::bestand_naar_tekst(b);
        auto gelezen = opslag::bestand_uit_tekst(eerste);
        ASSERT_TRUE(gelezen.has_value()) << gelezen.error();
        EXPECT_EQ(bestand_naar_tekst(*gelezen), eerste);
    }
    // Everything but the broken name comes back as it was.
    opslag::Bestand b = vol_bestand();
    // Dereferenced without a check because the loop above has already loaded this same document,
    // and would have ended the test otherwise.
    auto gelezen = *opslag::bestand_uit_tekst(opslag::bestand_naar_tekst(b));
    // A reference into gelezen, so its checks must come before the name is overwritten below.
    const std::string& naam = gelezen.voorkeuren.apparaatNaam;
    // EF BF BD is U+FFFD, the replacement character. Checking only the start leaves open whether
    // the two stray bytes become one replacement or two.
    EXPECT_TRUE(naam.starts_with("caf\xC3\xA9 \xEF\xBF\xBD")) << naam;
    // Repairing the name again changes nothing, so what was written is already valid UTF-8.
    EXPECT_EQ(herstel_utf8(naam), naam);
    // Puts the broken bytes back, so that one comparison can cover the rest of the document.
    gelezen.voorkeuren.apparaatNaam = b.voorkeuren.apparaatNaam;
    EXPECT_EQ(gelezen, b);
}

// An argument with two settings does not act as a patch: members left out fall back to a default
// Configuratie, so a caller that wants to keep its other settings must send them all. The unknown
// member x is skipped here as it is in the file.
TEST(Bestand, SettingsArgumentTakesDefaultsNotTheSettingsInForce) {
    auto c = opslag::configuratie_uit_json(*json_lees(R"({"focusMinutes":30,"slotModus":"schema","x":1})"));
    ASSERT_TRUE(c.has_value());
    Configuratie verwacht;
    verwacht.focusMinutes = 30;
    verwacht.slotModus = SlotModus::Schema;
    EXPECT_EQ(*c, verwacht);
}

TEST(BoekJson, FactsCarryTheirIdentifierUnderK) {
    Feit f;
    f.id = "abc";
    // Six different values, so that two swapped fields show up: they must come out in order as r,
    // a, f, e, s and sl.
    f.som = DagSom{1, 2, 3, 4, 5, 6};
    f.tg = -7;
    f.tt = 8;
    // The facts are added as a member of an existing object, so o must be an object before the
    // call.
    Json o = Json::object();
    opslag::feiten_naar_json(o, "feiten", {f});
    // The identifier is written as k, not id, and an unset day is written as null instead of being
    // left out.
    EXPECT_EQ(json_schrijf(o),
              R"({"feiten":[{"k":"abc","dag":null,"r":1,"a":2,"f":3,"e":4,"s":5,"sl":6,"tg":-7,"tt":8}]})");
}

}  // namespace
