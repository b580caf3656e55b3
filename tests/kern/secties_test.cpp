/*
 * Checks how device state becomes named JSON sections and returns from them, plus the comparison
 * and merge helpers around that. sectie_json writes a section from a Staat and a Bureaublad,
 * pas_sectie_toe reads one into them, and sectie_gewijzigd holds the written value against the
 * agreed base. Moments are small plain numbers: volle_staat has a round from 900 to 1900, and the
 * usual now of 1000 lies inside it. Stamp and list helpers are tested on bare vectors.
 */
#include "kern/secties.hpp"

#include <gtest/gtest.h>

#include "json_hulp.hpp"

#include <functional>

#include "kern/json_gelijk.hpp"
#include "kern/lijsten.hpp"
#include "kern/stempels.hpp"

using namespace zindra::kern;

namespace {

// Returns the section as text, or "geen" when sectie_json has no value for the name, so that both
// outcomes can be compared as strings.
std::string sectie(std::string_view naam, const Staat& s, const Bureaublad& b = {}, Moment nu = 1000) {
    auto j = sectie_json(naam, s, b, nu);
    return j ? json_schrijf(*j) : "geen";
}

// A state with a value in nearly every section, so that a field written or cleared by mistake
// shows up. The stamp lists leave out the running round (900) and the open session (400) on
// purpose.
Staat volle_staat() {
    Staat s;
    s.phase = Fase::Burning;
    s.roundStartedAt = 900;
    s.roundEndsAt = 1900;
    s.laatsteRondeStart = 900;
    s.pauseEndsAt = 5000;  // not at the hearth: not shown
    s.streak = 3;
    s.lastGoalCelebrationDay = "2026-12-13";
    s.rondesGezien = {100, 200};
    s.scrollStartedAt = 400;
    s.scrollEndsAt = 700;
    s.sessiesGezien = {300};
    s.volgendeSleutelVanaf = 42;
    s.config.tijdvakken = {{"w1", {2, 6}, 540, 600}};
    s.config.slotModus = SlotModus::Schema;
    s.config.uitweg = Uitweg::Streng;
    return s;
}

}  // namespace

TEST(Secties, EachSectionWritesItsOwnFieldsWithSortedKeys) {
    Staat s = volle_staat();
    Bureaublad b{{"reddit.com", "youtube.com/shorts"}, {{"com.x", "X"}}, {}, {{"discord", "Discord"}}};
    // The start of the running round joins the seen ones: [100,200] becomes [100,200,900]. The
    // scroll section does the same with 400.
    EXPECT_EQ(sectie("sessie", s),
              R"({"doelDag":"2026-12-13","fase":"burning","pauzeEinde":null,"reeks":3,"rondeEinde":1900,)"
              R"("rondeStart":900,"rondes":[100,200,900]})");
    EXPECT_EQ(sectie("scroll", s), R"({"einde":700,"sessies":[300,400],"start":400})");
    EXPECT_EQ(sectie("config", s),
              R"({"dagdoel":4,"focusMinuten":25,"kortePauze":5,"langePauze":15,"sleutelMinuten":5,)"
              R"("slotModus":"schema","strikt":false,"tijdvakken":[{"dagen":[2,6],"einde":600,"id":"w1","start":540}],)"
              R"("uitweg":"streng","vangnet":false,"verdienMinuten":10})");
    EXPECT_EQ(sectie("sleutel", s), R"({"vanaf":42})");
    EXPECT_EQ(sectie("vangnet", s), R"({"uitVanaf":null})");
    EXPECT_EQ(sectie("bureaublad", s, b),
              R"({"apps":{"linux":[{"id":"discord","naam":"Discord"}],"macos":[{"id":"com.x","naam":"X"}],)"
              R"("windows":[]},"sites":["reddit.com","youtube.com/shorts"]})");
    // "rollen" can be read but not written by a device, so it gives the same result as an unknown
    // name.
    EXPECT_EQ(sectie("rollen", s), "geen");
    EXPECT_EQ(sectie("onbekend", s), "geen");

    Staat haard;
    // A pause that ends at this very moment is over: 1000 at now 1000 gives null, while 1001 is
    // still written.
    haard.pauseEndsAt = 1000;  // ended just now
    EXPECT_EQ(sectie("sessie", haard, {}, 1000),
              R"({"doelDag":null,"fase":"atHearth","pauzeEinde":null,"reeks":0,"rondeEinde":null,"rondeStart":null,"rondes":[]})");
    haard.pauseEndsAt = 1001;
    EXPECT_NE(sectie("sessie", haard, {}, 1000).find(R"("pauzeEinde":1001)"), std::string::npos);

    Staat gedragen = volle_staat();
    // The round moments are still set in the state, but in this phase they are written as null.
    // The streak of 3 stays.
    gedragen.phase = Fase::Carried;
    EXPECT_NE(sectie("sessie", gedragen).find(R"("pauzeEinde":null,"reeks":3,"rondeEinde":null,"rondeStart":null)"),
              std::string::npos);

    Staat wacht = volle_staat();
    wacht.phase = Fase::AwaitingHearth;
    // With the round's own moments cleared, the 900 below can only come from laatsteRondeStart.
    wacht.roundStartedAt.reset();
    wacht.roundEndsAt.reset();
    EXPECT_NE(sectie("sessie", wacht).find(R"("rondeEinde":null,"rondeStart":900)"), std::string::npos);
}

// What one device writes, another reads back to the same section.
TEST(Secties, EverySectionReadsBackEqual) {
    Staat bron = volle_staat();
    Bureaublad lijsten{{"a.nl"}, {{"com.a", "A"}}, {{"a.exe", "A"}}, {{"a", "A"}}};
    for (auto naam : sectie_namen) {
        Staat doel;
        Bureaublad doel_lijsten;
        // The same now is used for writing and for reading back, since a pause is shown or hidden
        // by it. The JSON is compared and not the Staat, because hidden fields such as the pause
        // of 5000 do not travel.
        auto w = sectie_json(naam, bron, lijsten, 1000);
        // Every name in sectie_namen must give a value, which also guards the dereferences below.
        ASSERT_TRUE(w);
        pas_sectie_toe(naam, *w, doel, doel_lijsten);
        EXPECT_TRUE(json_gelijk(*sectie_json(naam, doel, doel_lijsten, 1000), *w)) << naam;
    }
}

TEST(Secties, ApplyingEachSectionValueGivesItsExpectedState) {
    struct Geval {
        const char* naam;
        const char* waarde;
        // Whatever this leaves alone must come out unchanged, so a section that writes outside its
        // own fields fails the test.
        std::function<void(Staat&, Bureaublad&)> verwacht;  // applied to the starting state
    } gevallen[] = {
        {"sessie", "null",
         [](Staat& s, Bureaublad&) {
             // For a session, null means the default state and not "no change". The config, rollen
             // and bureaublad rows show the other rule: what cannot be used leaves the old value
             // standing.
             s.phase = Fase::AtHearth;
             s.roundStartedAt = s.roundEndsAt = s.laatsteRondeStart = s.pauseEndsAt = std::nullopt;
             s.streak = 0;
             s.lastGoalCelebrationDay.reset();
             s.rondesGezien.clear();
         }},
        {"sessie", R"({"fase": "burning", "rondeStart": 5000, "reeks": -3})",
         [](Staat& s, Bureaublad&) {
             // Burning needs both moments, and without rondeEinde the phase falls back to the
             // hearth. The start 5000 is still remembered as seen, and the streak of -3 becomes 0.
             s.phase = Fase::AtHearth;
             s.roundStartedAt = s.roundEndsAt = s.laatsteRondeStart = s.pauseEndsAt = std::nullopt;
             s.streak = 0;
             s.lastGoalCelebrationDay.reset();
             s.rondesGezien = {5000};
         }},
        {"sessie", R"({"fase": "awaitingHearth", "rondeStart": 800, "reeks": 4.6, "doelDag": "2026-12-14", "rondes": [700]})",
         [](Staat& s, Bureaublad&) {
             // In this phase the start goes to laatsteRondeStart and joins the seen rounds, giving
             // 700 and 800. The streak 4.6 is rounded to 5.
             s.phase = Fase::AwaitingHearth;
             s.roundStartedAt = s.roundEndsAt = s.pauseEndsAt = std::nullopt;
             s.laatsteRondeStart = 800;
             s.streak = 5;
             s.lastGoalCelebrationDay = "2026-12-14";
             s.rondesGezien = {700, 800};
         }},
        {"sessie", R"({"fase": "atHearth", "pauzeEinde": 9000, "doelDag": 20261214})",
         [](Staat& s, Bureaublad&) {
             // A goal day that is a number and not text is read as no day at all.
             s.phase = Fase::AtHearth;
             s.roundStartedAt = s.roundEndsAt = s.laatsteRondeStart = std::nullopt;
             s.pauseEndsAt = 9000;
             s.streak = 0;
             s.lastGoalCelebrationDay.reset();
             s.rondesGezien.clear();
         }},
        {"scroll", "null",
         [](Staat& s, Bureaublad&) {
             s.scrollStartedAt = s.scrollEndsAt = std::nullopt;
             s.sessiesGezien.clear();
         }},
        {"sleutel", "null", [](Staat& s, Bureaublad&) { s.volgendeSleutelVanaf.reset(); }},
        {"vangnet", R"({"uitVanaf": 77})", [](Staat& s, Bureaublad&) { s.vangnetUitVanaf = 77; }},
        {"rollen", "null", [](Staat&, Bureaublad&) {}},
        {"rollen", R"({"rollen": ["haard", 3, "bureau", "haard"]})",
         [](Staat& s, Bureaublad&) { s.knownRoles = {"bureau", "haard"}; }},
        {"bureaublad", "null", [](Staat&, Bureaublad&) {}},
        {"bureaublad", R"({"sites": ["x.nl", 5]})", [](Staat&, Bureaublad& b) { b.sites = {"x.nl"}; }},
        {"bureaublad", R"({"sites": [], "apps": {"macos": [{"id": 5}], "windows": [["w.exe"]]}})",
         [](Staat&, Bureaublad& b) {
             // An empty list clears, but a list in which no entry can be read leaves the old one,
             // so macos keeps com.a. The pair without a name is accepted with an empty name.
             b.sites.clear();
             b.windows = {{"w.exe", ""}};
         }},
        {"bureaublad", R"({"apps": {"linux": [{"id": "steam", "naam": "Steam"}]}})",
         [](Staat&, Bureaublad& b) { b.linux = {{"steam", "Steam"}}; }},
        {"config", R"({"focusMinuten": 0, "dagdoel": 99, "kortePauze": 7.5, "strikt": "ja", "slotModus": "nee"})",
         [](Staat& s, Bureaublad&) {
             // Numbers are rounded and held to their range: 0 becomes 1, 99 becomes 24 and 7.5
             // becomes 8. A text for strikt and an unknown slotModus leave the old values.
             s.config.focusMinutes = 1;
             s.config.dailyGoal = 24;
             s.config.shortBreakMinutes = 8;
         }},
        {"config", R"({"uitweg": "kluis", "tijdvakken": [{"id": "k", "dagen": [2], "start": 540, "einde": 550}]})",
         [](Staat& s, Bureaublad&) {
             // The window is stored, though it does not count as valid for the vault. The way out
             // then becomes Sommen and does not stay at the earlier Streng.
             s.config.tijdvakken = {{"k", {2}, 540, 550}};
             s.config.uitweg = Uitweg::Sommen;  // the vault needs a valid window
         }},
        {"config", R"({"uitweg": "kluis", "slotModus": "verdienen", "vangnet": true, "tijdvakken": 3})",
         [](Staat& s, Bureaublad&) {
             // The unreadable tijdvakken leaves the old window 540 to 600 in place, and that one
             // is enough for the vault.
             s.config.uitweg = Uitweg::Kluis;
             s.config.slotModus = SlotModus::Verdienen;
             s.config.vangnet = true;
         }},
        {"config", "[1, 2]", [](Staat&, Bureaublad&) {}},
        {"onbekend", R"({"fase": "burning"})", [](Staat&, Bureaublad&) {}},
    };
    for (const auto& g : gevallen) {
        // Each row starts from a fresh full state, so rows cannot influence one another.
        Staat s = volle_staat();
        Bureaublad b{{"a.nl"}, {{"com.a", "A"}}, {{"a.exe", "A"}}, {{"a", "A"}}};
        Staat verwacht = s;
        Bureaublad verwacht_b = b;
        g.verwacht(verwacht, verwacht_b);
        pas_sectie_toe(g.naam, js(g.waarde), s, b);
        EXPECT_EQ(s, verwacht) << g.naam << " " << g.waarde;
        EXPECT_EQ(b, verwacht_b) << g.naam << " " << g.waarde;
    }
}

TEST(Secties, ConfigOutOfRangeIsClamped) {
    Staat s;
    Bureaublad b;
    s.config.focusMinutes = 1000;  // a stored value beyond the range is held to it by any config value
    // The bounds have to be applied before a number is narrowed: 1e30 fits no integer type, and
    // converting it first would be undefined behaviour. It ends at the upper limit 120, and the
    // smallest 64-bit value ends at 1.
    pas_sectie_toe("config", js(R"({"langePauze": -9223372036854775808, "verdienMinuten": 1e30, "sleutelMinuten": 0})"),
                   s, b);
    EXPECT_EQ(s.config.focusMinutes, 240);
    EXPECT_EQ(s.config.longBreakMinutes, 1);
    EXPECT_EQ(s.config.earnMinutes, 120);
    EXPECT_EQ(s.config.sleutelMinuten, 1);
}

TEST(JsonGelijk, JsonEqualityIgnoresKeyOrderButNotTypes) {
    // Whole numbers and fractions are different types here, so 1 differs from 1.0, and 1e2 counts
    // as a fraction.
    struct Geval {
        const char* a;
        const char* b;
        bool gelijk;
    } gevallen[] = {
        {"null", "null", true},
        {"1", "1", true},
        {"1", "1.0", false},
        {"1.0", "1.00", true},
        {"1e2", "100", false},
        {"1e2", "100.0", true},
        {"-1", "-1", true},
        {"18446744073709551615", "18446744073709551615", true},
        {"18446744073709551615", "9223372036854775807", false},
        {"true", "true", true},
        {"true", "1", false},
        {"\"a\"", "\"a\"", true},
        {"\"a\"", "\"A\"", false},
        {"[1, 2]", "[1, 2]", true},
        {"[1, 2]", "[2, 1]", false},
        {"[1]", "[1, 1]", false},
        {R"({"a": 1, "b": [true]})", R"({"b": [true], "a": 1})", true},
        {R"({"a": 1})", R"({"a": 1, "b": null})", false},
        {R"({"a": 1})", R"({"b": 1})", false},
        {R"({"a": 1, "a": 2})", R"({"a": 2})", true},  // a repeated key: the later value counts
        {R"({"a": {"x": 1, "y": 2}})", R"({"a": {"y": 2, "x": 1.0}})", false},
        {"{}", "[]", false},
        {"null", "{}", false},
    };
    for (const auto& g : gevallen) {
        EXPECT_EQ(json_gelijk(js(g.a), js(g.b)), g.gelijk) << g.a << " vs " << g.b;
        // Asked in both directions, because a check that only looks up the keys of one side would
        // miss an extra key on the other.
        EXPECT_EQ(json_gelijk(js(g.b), js(g.a)), g.gelijk) << g.b << " vs " << g.a;
    }
}

TEST(Secties, ASectionChangedOnlyWhenItsValueDiffersFromTheBase) {
    Staat s = volle_staat();
    Bureaublad b;
    std::map<std::string, Basis> basis;
    // A section without a value to write has nothing to send and so is never changed. A writable
    // section without a base always is.
    EXPECT_FALSE(sectie_gewijzigd(basis, "rollen", s, b, 1000));
    EXPECT_TRUE(sectie_gewijzigd(basis, "sessie", s, b, 1000));

    // The agreed value in another key order is the same value.
    basis["sessie"] = {3, js(R"({"rondes":[100,200,900],"rondeStart":900,"rondeEinde":1900,"reeks":3,)"
                             R"("pauzeEinde":null,"fase":"burning","doelDag":"2026-12-13"})")};
    EXPECT_FALSE(sectie_gewijzigd(basis, "sessie", s, b, 1000));
    s.streak = 4;
    EXPECT_TRUE(sectie_gewijzigd(basis, "sessie", s, b, 1000));
    EXPECT_EQ(zoek_register(basis, "sessie")->v, 3);
    // Names are matched exactly, and an absent one gives a null pointer, so check the result
    // before using it.
    EXPECT_EQ(zoek_register(basis, "Sessie"), nullptr);
}

TEST(Stempels, StampsAreReadSortedCappedAndKnown) {
    // The own stamp 1 is added, the double 3 is dropped, the text is skipped and 9.5 is rounded to
    // 10.
    EXPECT_EQ(lees_stempels(js(R"({"r": [5, 3, 3, "x", 9.5]})"), "r", 1), (std::vector<Moment>{1, 3, 5, 10}));
    EXPECT_EQ(lees_stempels(js(R"({"r": 5})"), "r", 1), (std::vector<Moment>{1}));
    EXPECT_EQ(lees_stempels(js("[]"), "r", std::nullopt), (std::vector<Moment>{}));

    std::vector<Moment> elf{11, 3, 7, 1, 9, 2, 10, 5, 4, 8, 6};
    // Eight stamps is the limit and the latest are kept: of 1 to 11, the first three go. Below,
    // adding 2 to a full list has no effect, because it is the oldest of the nine.
    EXPECT_EQ(gesorteerde_stempels(elf, {}), (std::vector<Moment>{4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(gesorteerde_stempels({4, 5, 6, 7, 8, 9, 10, 11}, {2}), (std::vector<Moment>{4, 5, 6, 7, 8, 9, 10, 11}));

    Staat s;
    s.rondesGezien = {10, 20};
    s.roundStartedAt = 30;
    s.laatsteRondeStart = 20;
    // The last start 20 is already in the list and is not repeated, while the running round's 30
    // is added.
    EXPECT_EQ(ronde_stempels(s), (std::vector<Moment>{10, 20, 30}));
    s.sessiesGezien = {5};
    s.scrollStartedAt = 1;
    EXPECT_EQ(scroll_stempels(s), (std::vector<Moment>{1, 5}));

    std::vector<Moment> vol{10, 20, 30, 40, 50, 60, 70, 80};
    // Older than the oldest stamp kept, 5 may have been pushed out, so it counts as known. 15 lies
    // within the range that is kept, so its absence means it was not seen.
    EXPECT_TRUE(stempel_bekend(vol, 5));    // too old for a full list to show
    EXPECT_FALSE(stempel_bekend(vol, 15));
    EXPECT_TRUE(stempel_bekend(vol, 40));
    EXPECT_FALSE(stempel_bekend({10, 20}, 5));  // a list that is not full shows everything
}

TEST(Lijsten, ListsMergeThreeWaysWithRemoteNamesWinning) {
    AppRef a{"a", "A"}, b{"b", "B"}, c{"c", "C"}, d{"d", "D"};
    // The arguments are remote, base, local. a was in the base and is gone locally, so it is
    // removed; c is new remotely and d is new locally.
    EXPECT_EQ(voeg_lijsten_samen({a, b, c}, {a, b}, {b, d}), (std::vector<AppRef>{b, c, d}));
    // Remote names win for kept entries; local additions keep their name; no doubles.
    EXPECT_EQ(voeg_lijsten_samen({{"b", "B-remote"}}, {}, {{"b", "B-lokaal"}, {"e", "E"}}),
              (std::vector<AppRef>{{"b", "B-remote"}, {"e", "E"}}));
    // Sites follow the same rule: x.nl was removed here, y.nl comes from the other side and z.nl
    // is added last.
    EXPECT_EQ(voeg_sites_samen({"x.nl", "y.nl"}, {"x.nl"}, {"z.nl"}), (std::vector<std::string>{"y.nl", "z.nl"}));
}

TEST(Secties, TakingOverKeepsTheLatestGoalDay) {
    Staat doel, bron;
    Bureaublad doel_b, bron_b{{"x.nl"}, {}, {}, {}};
    doel.lastGoalCelebrationDay = "2026-12-14";
    bron.lastGoalCelebrationDay = "2026-12-13";
    bron.streak = 9;
    neem_sectie_over("sessie", doel, doel_b, bron, bron_b, Overname::HoudDoeldag);
    EXPECT_EQ(doel.streak, 9);
    EXPECT_EQ(doel.lastGoalCelebrationDay, "2026-12-14");
    // More than the named section is taken over: the lists follow the source although "sessie" was
    // asked for.
    EXPECT_EQ(doel_b, bron_b);

    doel.lastGoalCelebrationDay = "2026-12-14";
    neem_sectie_over("sessie", doel, doel_b, bron, bron_b, Overname::ZoalsGeleverd);
    EXPECT_EQ(doel.lastGoalCelebrationDay, "2026-12-13");

    doel.lastGoalCelebrationDay = "2026-12-14";
    // Keeping the later goal day applies to the session alone. For another section the source's
    // earlier day is taken, even with HoudDoeldag.
    neem_sectie_over("scroll", doel, doel_b, bron, bron_b, Overname::HoudDoeldag);
    EXPECT_EQ(doel.lastGoalCelebrationDay, "2026-12-13");

    // Without a day of its own the target takes the source's, as a missing day is earlier than any
    // date.
    doel.lastGoalCelebrationDay.reset();
    bron.lastGoalCelebrationDay = "2026-12-13";
    neem_sectie_over("sessie", doel, doel_b, bron, bron_b, Overname::HoudDoeldag);
    EXPECT_EQ(doel.lastGoalCelebrationDay, "2026-12-13");
}
