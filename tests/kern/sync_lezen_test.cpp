/*
 * Checks how JSON becomes typed values, along two lines. The sync reply is read strictly:
 * lees_sync_antwoord gives a complete SyncAntwoord or an error, never a partial one, and
 * antwoord_volledig separately tests for the required members. The readers for sections are
 * lenient: they round numbers, skip list items they can't use and return nothing only when a
 * needed member is missing or of the wrong kind.
 */
#include "kern/sync_lezen.hpp"

#include <gtest/gtest.h>

#include "json_hulp.hpp"

#include "kern/reken.hpp"
#include "kern/sectie_lezen.hpp"

using namespace zindra::kern;

// Reading succeeds with every member absent, so success alone doesn't show that the reply was
// complete; that takes antwoord_volledig.
TEST(SyncAntwoord, AnEmptyObjectGivesTheDefaults) {
    auto a = lees_sync_antwoord(js("{}"));
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(*a, SyncAntwoord{});
    EXPECT_FALSE(antwoord_volledig(js("{}")));
}

// Registers, days and devices come as an object or as a list in which position names the field.
// Lists may stop early and objects may leave members out; the rest keeps its default, so [1, 0,
// 25] fills the first three fields of DagSom. Unknown members are ignored, whatever they hold.
TEST(SyncAntwoord, ReadsEveryMember) {
    auto a = lees_sync_antwoord(js(R"({
        "versie": 7, "tijdperk": 2, "volledig": true, "onbekend": [1.5, null],
        "registers": {"sessie": {"v": 3}, "config": ["x", 4, "dev-b"]},
        "afgewezen": ["scroll"],
        "totalen": {"tegoed": 600, "rondes": 4},
        "dagen": {"2026-12-14": {"r": 2, "anders": "wat dan ook"}, "2026-12-13": [1, 0, 25]},
        "apparaten": [["id-a", "Laptop", "macos"], {"id": "id-b", "gezien": 5, "live": true, "ik": true}],
        "nu": 1765700000000})"));
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->versie, 7);
    EXPECT_EQ(a->tijdperk, 2);
    EXPECT_TRUE(a->volledig);
    // The register had no value and no device, which leaves a null Json and an empty string.
    EXPECT_EQ(a->registers.at("sessie"), (RegisterStand{Json(), 3, ""}));
    EXPECT_EQ(a->registers.at("config"), (RegisterStand{Json("x"), 4, "dev-b"}));
    EXPECT_EQ(a->afgewezen, std::vector<std::string>{"scroll"});
    EXPECT_EQ(a->totalen, (Totalen{600, 4}));
    EXPECT_EQ(a->dagen.at("2026-12-14"), (DagSom{2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(a->dagen.at("2026-12-13"), (DagSom{1, 0, 25, 0, 0, 0}));
    ASSERT_EQ(a->apparaten.size(), 2u);
    EXPECT_EQ(a->apparaten[0], (Apparaat{"id-a", "Laptop", "macos", 0, false, false}));
    EXPECT_EQ(a->apparaten[1], (Apparaat{"id-b", "", "", 5, true, true}));
    EXPECT_EQ(a->nu, 1765700000000);
}

// Any malformed fragment fails the whole reply.
TEST(SyncAntwoord, RefusesMalformedParts) {
    // Whole numbers must be written as such: 2.0 and 1e2 are refused despite their value, as is
    // anything outside 64 bits signed. A null isn't the same as an absent member, a list may be
    // short but not too long, and a repeated key is an error.
    const char* gevallen[] = {
        R"({"dagen": {"d": {"r": 2.0}}})",
        R"({"dagen": {"d": {"r": 1e2}}})",
        R"({"dagen": {"d": {"r": 9223372036854775808}}})",
        R"({"dagen": {"d": {"r": -9223372036854775809}}})",
        R"({"dagen": {"d": {"r": "2"}}})",
        R"({"dagen": {"d": {"r": 1, "r": 2}}})",
        R"({"dagen": [1]})",
        R"({"registers": null})",
        R"({"registers": {"sessie": {"v": 1, "door": null}}})",
        R"({"registers": {"sessie": 3}})",
        R"({"registers": {"sessie": [null, 1, "a", "extra"]}})",
        R"({"totalen": null})",
        R"({"totalen": {"tegoed": 1.5}})",
        R"({"apparaten": [null]})",
        R"({"apparaten": [["a", "b", "c", 0, false, false, "zevende"]]})",
        R"({"apparaten": [{"live": 1}]})",
        R"({"apparaten": {}})",
        R"({"afgewezen": ["sessie", 3]})",
        R"({"afgewezen": "sessie"})",
        R"({"volledig": null})",
        R"({"versie": 5.0})",
        R"({"versie": 1, "versie": 2})",
        R"({"nu": true})",
        R"([1, 2])",
    };
    for (const char* g : gevallen) EXPECT_FALSE(lees_sync_antwoord(js(g))) << g;
}

// Needs versie, tijdperk and nu as integers that fit 64 bits signed, and totalen as an object. An
// empty totalen is enough, since its contents are left to the reader.
TEST(SyncAntwoord, CompletenessIsCheckedBeforeReading) {
    EXPECT_TRUE(antwoord_volledig(js(R"({"versie": 1, "tijdperk": 0, "nu": 5, "totalen": {}})")));
    EXPECT_FALSE(antwoord_volledig(js(R"({"versie": 1, "tijdperk": 0, "nu": 5.0, "totalen": {}})")));
    EXPECT_FALSE(antwoord_volledig(js(R"({"versie": 1, "tijdperk": 0, "nu": 5, "totalen": []})")));
    EXPECT_FALSE(antwoord_volledig(js(R"({"versie": 18446744073709551615, "tijdperk": 0, "nu": 5, "totalen": {}})")));
    EXPECT_FALSE(antwoord_volledig(js(R"([])")));
}

// A missing id becomes an empty string, but an id of the wrong type refuses the whole reference.
TEST(AppRef, ReadsBothFormsAndWritesTheObject) {
    EXPECT_EQ(lees_app_ref(js(R"({"naam": "Mail"})")), (AppRef{"", "Mail"}));
    EXPECT_EQ(lees_app_ref(js(R"(["com.x", "X"])")), (AppRef{"com.x", "X"}));
    EXPECT_FALSE(lees_app_ref(js(R"({"id": 4})")));
    EXPECT_FALSE(lees_app_ref(js(R"(["a", "b", "c"])")));
    JsonLijst l;
    // Appends to the given list instead of returning a value, so several references can be
    // collected in one array.
    app_ref_json({"com.x", "X"}, l);
    EXPECT_EQ(json_schrijf(Json(l)), R"([{"id":"com.x","naam":"X"}])");
}

// Unlike the sync reply, fractions are accepted here and halves round away from zero: 2.5 gives 3,
// -2.5 gives -3. Numbers out of range stop at the limits. Text is not converted, even when it
// holds digits.
TEST(SectieLezen, NumbersRoundAndSaturateAndTextListsSkipOtherValues) {
    struct Geval {
        const char* json;
        std::optional<std::int64_t> getal;
    } gevallen[] = {
        {"5", 5},
        {"-5", -5},
        {"2.5", 3},
        {"-2.5", -3},
        {"4.4999", 4},
        {"18446744073709551615", i64_max},
        {"1e300", i64_max},
        {"-1e300", i64_min},
        {"9223372036854775807", i64_max},
        {"\"5\"", std::nullopt},
        {"null", std::nullopt},
        {"true", std::nullopt},
        {"[5]", std::nullopt},
    };
    for (const auto& g : gevallen) EXPECT_EQ(lees_getal(js(g.json)), g.getal) << g.json;

    EXPECT_EQ(lees_getal_lid(js(R"({"a": 1, "a": 2})"), "a"), 2);  // the later value, as in any JSON map
    EXPECT_EQ(lees_getal_lid(js("[1]"), "a"), std::nullopt);
    EXPECT_EQ(lees_teksten(js(R"(["a", 1, null, "b", ["c"]])").als_lijst()), (std::vector<std::string>{"a", "b"}));
}

// Of the days only 2 and 6 remain: the repeated 2 counts once, 9, 0 and -1 are out of range, and
// 1.5 and 7.0 are not written as integers. The start is more lenient and rounds 540.4 to 540.
TEST(SectieLezen, AWindowKeepsOnlyValidDaysAndNeedsEveryMember) {
    auto t = lees_tijdvak(js(R"({"id": "w", "dagen": [2, 2, 9, 1.5, 6, 0, -1, "3", null, 7.0], "start": 540.4, "einde": 600})"));
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, (Tijdvak{"w", {2, 6}, 540, 600}));

    // Each of these lacks a member or has one of the wrong type, and that drops the whole window,
    // unlike a bad day inside the list.
    const char* weg[] = {
        R"({"id": "w", "dagen": [2], "start": 540})",
        R"({"id": "w", "start": 540, "einde": 600})",
        R"({"id": "w", "dagen": 2, "start": 540, "einde": 600})",
        R"({"id": 1, "dagen": [2], "start": 540, "einde": 600})",
        R"({"id": "w", "dagen": [2], "start": "540", "einde": 600})",
        R"([])",
    };
    for (const char* w : weg) EXPECT_FALSE(lees_tijdvak(js(w))) << w;

    // The loose 5 is skipped and both windows stay. Minutes are not clamped or checked against the
    // length of a day while reading; whether a window counts is for tijdvak_geldig to decide.
    auto vakken = js(R"([{"id": "a", "dagen": [], "start": 0, "einde": 60}, 5,
                         {"id": "b", "dagen": [1], "start": -3, "einde": 99999}])");
    auto lijst = lees_tijdvakken(vakken.als_lijst());
    ASSERT_EQ(lijst.size(), 2u);
    EXPECT_TRUE(lijst[0].dagen.empty());  // kept, though never valid
    EXPECT_EQ(lijst[1].startMinuut, -3);
}
