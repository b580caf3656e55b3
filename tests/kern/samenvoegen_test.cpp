/*
 * Runs voeg_samen, which merges one answer of the service into a device's book, state and lists. A
 * merge test fills a Proef with local state and, where needed, an agreed base, builds the answer
 * with antwoord and meld, then reads back the state, the queue, the base and the returned
 * gewijzigd and meer. Order counts in the setup: a base written from the current state must be
 * stored before the local change, or the section would not differ from it. Device and service
 * share the fixed moment samen_nu, so no result depends on the real clock.
 */
#include "kern/samenvoegen.hpp"

#include <gtest/gtest.h>

#include "json_hulp.hpp"
#include "toestel.hpp"

#include "kern/json_gelijk.hpp"
#include "kern/secties.hpp"
#include "kern/stempels.hpp"
#include "kern/vlam.hpp"

using namespace zindra::kern;

namespace {

constexpr Moment samen_nu = 1797242400000;  // 2026-12-14 10:00 UTC
constexpr Moment minuut = 60'000;

// One device with its book, working state and lists. The helpers fill in the fixed moment, and the
// constructor argument is the device's own id, which the merge compares with the writer of a
// register.
struct Proef : Toestel {
    using Toestel::Toestel;
    // The result is dereferenced unchecked, so naam must be a section that sectie_json can write;
    // "rollen" is not one.
    Json sectie(std::string_view naam) { return *sectie_json(naam, ws.staat, lijsten, samen_nu); }
    // Puts an agreed value straight into the book. Whatever the state holds beyond this value
    // counts as a local change.
    void zet_basis(std::string naam, std::string_view w, std::int64_t v = 1) { boek.basis[std::move(naam)] = {v, js(w)}; }
    SamenvoegUitslag voeg_samen(const Verzonden& vz, const SyncAntwoord& a) {
        // The qualified name is needed: inside this member a plain voeg_samen finds the member
        // itself, which hides the free function.
        return zindra::kern::voeg_samen(boek, vz, a, ws, lijsten, samen_nu);
    }
};

// An answer that reports no registers, refusals, totals or days. A test adds only what it is
// about, and the epoch stays 0, that of a new book, unless given.
SyncAntwoord antwoord(std::int64_t tijdperk = 0) {
    SyncAntwoord a;
    a.versie = 9;
    a.tijdperk = tijdperk;
    a.nu = samen_nu;
    return a;
}

// Adds a register as the service reports it. The writer decides a lot: "b" stands for another
// device, while "a" is the device under test and makes the value its own.
void meld(SyncAntwoord& a, std::string naam, std::string_view w, std::string door, std::int64_t v = 5) {
    a.registers[std::move(naam)] = {js(w), v, std::move(door)};
}

// A JSON text with %1 and %2 replaced by two moments.
std::string vul_json(std::string patroon, Moment een, Moment twee) {
    // The search starts at the front again after each replacement, so a marker may occur more than
    // once. It ends because the digits put in hold no '%'. The length 2 in replace is that of a
    // marker.
    for (auto [merk, m] : {std::pair{"%1", een}, std::pair{"%2", twee}})
        for (auto p = patroon.find(merk); p != std::string::npos; p = patroon.find(merk))
            patroon.replace(p, 2, std::to_string(m));
    return patroon;
}

Verzonden verzonden(std::vector<std::string> feiten, std::map<std::string, Json> registers, std::int64_t tijdperk,
                    bool wis) {
    Verzonden v;
    v.feiten = std::move(feiten);
    v.registers = std::move(registers);
    v.tijdperk = tijdperk;
    v.wis = wis;
    return v;
}

// A fact without a day and with empty sums, so it touches no day's statistics. tg goes to the
// credit in seconds and tt to the number of rounds.
Feit feit(std::string id, std::int64_t tg = 0, std::int64_t tt = 0) { return Feit{std::move(id), std::nullopt, {}, tg, tt}; }

}  // namespace

TEST(Samenvoegen, APlannedWipeNotYetSentChangesNothing) {
    Proef t("a");
    t.boek.wisGepland = true;
    t.boek.wachtrij = {feit("r:1")};
    Boek voor = t.boek;
    Staat staat_voor = t.s();
    auto a = antwoord();
    meld(a, "sleutel", R"({"vanaf": 5})", "b");
    a.totalen = {100, 1};
    // The empty request did not carry the wipe, so its answer describes data that is about to go.
    // The totals and the key moment are both ignored, and meer asks for another exchange.
    auto uit = t.voeg_samen({}, a);
    EXPECT_TRUE(uit.meer);
    EXPECT_TRUE(uit.gewijzigd.empty());
    EXPECT_EQ(t.boek, voor);
    EXPECT_EQ(t.s(), staat_voor);
}

TEST(Samenvoegen, AnsweredWipeDropsTheSentFactsAndKeepsTheRest) {
    Proef t("a");
    t.boek.wisGepland = true;
    // An earlier sync together with a changed epoch is what causes a reset in the next test. Here
    // the request carried the wipe, so r:2, which was not sent, survives. Its 600 seconds are the
    // whole credit, because the answer's totals are zero.
    t.boek.laatsteSync = samen_nu - minuut;
    t.boek.wachtrij = {feit("r:1", 600, 1), feit("r:2", 600, 1)};
    auto uit = t.voeg_samen(verzonden({"r:1"}, {}, 0, true), antwoord(3));  // a new epoch, but asked for: no reset
    EXPECT_FALSE(t.boek.wisGepland);
    ASSERT_EQ(t.boek.wachtrij.size(), 1u);
    EXPECT_EQ(t.boek.wachtrij[0].id, "r:2");
    EXPECT_EQ(t.s().tegoedSeconds, 600);
    EXPECT_TRUE(uit.meer);  // the queue still holds a fact
    EXPECT_EQ(t.boek.tijdperk, 3);
}

TEST(Samenvoegen, ANewEpochAfterAnEarlierRoundTakesTheGroupsState) {
    Proef t("a");
    t.boek.tijdperk = 1;
    t.boek.laatsteSync = samen_nu - minuut;
    // This fact was not in the request, so only the reset can remove it. Had it stayed, the credit
    // would end at 600 and not at 0.
    t.boek.wachtrij = {feit("r:1", 600, 1)};
    t.zet_basis("sleutel", R"({"vanaf": null})");
    // Stored before the streak changes, so that the session counts as changed here when the answer
    // comes in.
    t.zet_basis("sessie", json_schrijf(t.sectie("sessie")));
    t.s().volgendeSleutelVanaf = samen_nu + 10 * minuut;  // changed here since the base
    t.s().streak = 4;                                // likewise, and sent, but refused

    Verzonden vz;
    vz.tijdperk = 1;
    vz.registers["sessie"] = t.sectie("sessie");
    auto a = antwoord(2);
    // The refusal comes with the value another device wrote, and on a reset that value replaces
    // the streak of 4 that was sent.
    a.afgewezen = {"sessie"};
    meld(a, "sleutel", R"({"vanaf": 1000})", "b");
    meld(a, "sessie", R"({"fase": "atHearth", "reeks": 0})", "b");
    auto uit = t.voeg_samen(vz, a);

    EXPECT_TRUE(t.boek.wachtrij.empty());
    EXPECT_EQ(t.s().volgendeSleutelVanaf, 1000);  // the merge would have kept the later local moment
    EXPECT_EQ(t.s().streak, 0);
    EXPECT_EQ(t.s().tegoedSeconds, 0);
    EXPECT_EQ(uit.gewijzigd, (std::vector<std::pair<std::string, std::string>>{{"sessie", "b"}, {"sleutel", "b"}}));

    // Our own value, refused and written by us: left as it is even on a reset.
    Proef eigen("a");
    // The same epoch change from 1 to 2, but the refused register names this device as its writer.
    // The local 77 therefore wins over the reported 1000.
    eigen.boek.tijdperk = 1;
    eigen.boek.laatsteSync = samen_nu - minuut;
    eigen.s().volgendeSleutelVanaf = 77;
    auto b = antwoord(2);
    b.afgewezen = {"sleutel"};
    meld(b, "sleutel", R"({"vanaf": 1000})", "a");
    eigen.voeg_samen(verzonden({}, {{"sleutel", js(R"({"vanaf": 77})")}}, 1, false), b);
    EXPECT_EQ(eigen.s().volgendeSleutelVanaf, 77);
}

TEST(Samenvoegen, TheFirstSyncKeepsTheQueue) {
    Proef t("a");
    // No earlier sync is recorded, so going from epoch 0 to 2 is no reset. Being sent does not
    // take r:1 off the queue either, and it counts on top of the totals: 1200 + 600 = 1800 seconds
    // and 2 + 1 = 3 rounds.
    t.boek.wachtrij = {feit("r:1", 600, 1)};
    auto a = antwoord(2);
    a.totalen = {1200, 2};
    t.voeg_samen(verzonden({"r:1"}, {}, 0, false), a);
    ASSERT_EQ(t.boek.wachtrij.size(), 1u);
    EXPECT_EQ(t.s().tegoedSeconds, 1800);
    EXPECT_EQ(t.s().totalRounds, 3);
    EXPECT_FALSE(t.boek.inheems);
    EXPECT_TRUE(t.boek.eersteSyncGedaan);
    EXPECT_EQ(t.boek.laatsteSync, samen_nu);
}

TEST(Samenvoegen, AcceptedButChangedHereSinceKeepsTheLocalValue) {
    Proef t("a");
    Json gestuurd = t.sectie("config");
    t.s().config.focusMinutes = 30;  // after the request was built
    auto a = antwoord();
    // The answer returns exactly what was sent, now at version 4. That becomes the base while the
    // state keeps 30, and the difference between the two is why meer is true. Taking 30 as the
    // base would hide the change from the next request.
    a.registers["config"] = {gestuurd, 4, "a"};
    auto uit = t.voeg_samen(verzonden({}, {{"config", gestuurd}}, 0, false), a);
    EXPECT_EQ(t.s().config.focusMinutes, 30);
    EXPECT_TRUE(json_gelijk(t.boek.basis.at("config").w, gestuurd));
    EXPECT_EQ(t.boek.basis.at("config").v, 4);
    EXPECT_TRUE(uit.meer);
    EXPECT_TRUE(uit.gewijzigd.empty());
}

TEST(Samenvoegen, ARefusedOwnValueStays) {
    Proef t("a");
    t.zet_basis("config", json_schrijf(t.sectie("config")));
    // Changed after the base was stored, so the goal of 6 is a local change. The 2 in the answer
    // is this device's own earlier value and must not undo it.
    t.s().config.dailyGoal = 6;
    auto a = antwoord();
    a.afgewezen = {"config"};
    meld(a, "config", R"({"dagdoel": 2})", "a");
    auto uit = t.voeg_samen(verzonden({}, {{"config", t.sectie("config")}}, 0, false), a);
    EXPECT_EQ(t.s().config.dailyGoal, 6);
    EXPECT_TRUE(uit.meer);
}

TEST(Samenvoegen, SitesFromBothSidesStay) {
    Proef t("a");
    t.zet_basis("bureaublad", R"({"sites": ["a.nl", "b.nl"], "apps": {"macos": [{"id": "m1", "naam": "M1"}], "windows": []}})");
    t.lijsten = {{"b.nl", "c.nl"}, {{"m1", "M1"}, {"m2", "M2"}}, {}, {}};  // removed a.nl, added c.nl and m2
    auto a = antwoord();
    meld(a, "bureaublad",
         R"({"sites": ["a.nl", "b.nl", "d.nl"], "apps": {"macos": [{"id": "m3", "naam": "M3"}], "windows": [["w", "W"]]}})",
         "b");
    // Sites start from the remote order: a.nl drops out because it was removed here, b.nl and d.nl
    // stay, and c.nl comes last as a local addition. For macos, m1 is in the base but not in the
    // remote list, so it is a removal there and not an addition here. An app may be an object or
    // an [id, name] pair.
    auto uit = t.voeg_samen({}, a);
    EXPECT_EQ(t.lijsten.sites, (std::vector<std::string>{"b.nl", "d.nl", "c.nl"}));
    EXPECT_EQ(t.lijsten.macos, (std::vector<AppRef>{{"m3", "M3"}, {"m2", "M2"}}));  // m1 removed there
    EXPECT_EQ(t.lijsten.windows, (std::vector<AppRef>{{"w", "W"}}));
    EXPECT_EQ(uit.gewijzigd, (std::vector<std::pair<std::string, std::string>>{{"bureaublad", "b"}}));
    EXPECT_TRUE(uit.meer);  // c.nl and m2 still have to go out
}

// A device of an older version knows no Linux list: what it writes carries
// none, and the list here must neither be lost nor be taken as agreed.
TEST(Samenvoegen, TheLinuxListStaysAgainstADeviceThatDoesNotKnowIt) {
    const std::vector<AppRef> linux{{"discord", "Discord"}, {"steam", "Steam"}};
    // Two ways to lack the list: an apps object without "linux", and no apps object at all.
    for (std::string_view hun : {R"({"sites": ["a.nl"], "apps": {"macos": [{"id": "m1", "naam": "M1"}], "windows": []}})",
                                 R"({"sites": ["a.nl"]})"}) {
        SCOPED_TRACE(hun);
        Proef t("a");
        t.zet_basis("bureaublad", R"({"sites": [], "apps": {"linux": [{"id": "discord", "naam": "Discord"}],)"
                                  R"( "macos": [], "windows": []}})");
        t.lijsten.linux = linux;
        auto a = antwoord();
        meld(a, "bureaublad", hun, "b");
        auto uit = t.voeg_samen({}, a);
        EXPECT_EQ(t.lijsten.sites, std::vector<std::string>{"a.nl"});
        EXPECT_EQ(t.lijsten.linux, linux);
        EXPECT_TRUE(uit.meer) << "the list goes out again";
        // The new base has no Linux list while the section written here has one, so the two differ
        // and the section is sent again. With the old list kept in the base, equal lists would
        // never be offered to the group.
        EXPECT_TRUE(sectie_gewijzigd(t.boek.basis, "bureaublad", t.s(), t.lijsten, samen_nu));
        EXPECT_EQ(lees_app_refs(t.boek.basis.at("bureaublad").w, "linux"), std::nullopt);
    }
}

TEST(Samenvoegen, TheLinuxListMergesThreeWays) {
    Proef t("a");
    t.zet_basis("bureaublad", R"({"sites": [], "apps": {"linux": [["a", "A"], ["b", "B"]]}})");
    // Against the base [a, b] this gives up a and brings in d, while the other side brings in c.
    // The result is b and c from the remote list, followed by d.
    t.lijsten.linux = {{"b", "B"}, {"d", "D"}};  // removed a, added d
    auto a = antwoord();
    meld(a, "bureaublad", R"({"sites": [], "apps": {"linux": [["a", "A"], ["b", "B"], ["c", "C"]]}})",
         "b");
    t.voeg_samen({}, a);
    EXPECT_EQ(t.lijsten.linux, (std::vector<AppRef>{{"b", "B"}, {"c", "C"}, {"d", "D"}}));
    EXPECT_TRUE(lees_app_refs(t.boek.basis.at("bureaublad").w, "linux").has_value());
}

TEST(Samenvoegen, TheKeysLatestMomentWins) {
    Proef t("a");
    t.zet_basis("sleutel", R"({"vanaf": 50})");
    // Both sides moved away from 50. A null counts as earlier than any moment, so 500 stays, but
    // the base takes the null the group holds. That leaves the section different from its base.
    t.s().volgendeSleutelVanaf = 500;
    auto a = antwoord();
    meld(a, "sleutel", R"({"vanaf": null})", "b");
    t.voeg_samen({}, a);
    EXPECT_EQ(t.s().volgendeSleutelVanaf, 500);
    EXPECT_TRUE(json_gelijk(t.boek.basis.at("sleutel").w, js(R"({"vanaf": null})")));
}

TEST(Samenvoegen, AnUnchangedSectionIsTakenOver) {
    Proef t("a");
    // The state has no key moment either, so base and state agree and the remote 50 can be taken
    // without a merge.
    t.zet_basis("sleutel", R"({"vanaf": null})");
    auto a = antwoord();
    meld(a, "sleutel", R"({"vanaf": 50})", "b");
    meld(a, "rollen", R"({"rollen": ["haard", "bureau"]})", "b", 2);
    auto uit = t.voeg_samen({}, a);
    EXPECT_EQ(t.s().volgendeSleutelVanaf, 50);
    EXPECT_EQ(t.s().knownRoles, (std::set<std::string>{"bureau", "haard"}));
    // This device has no section of its own to write for "rollen", so the base keeps just the
    // version, with an empty value. The received text goes to ruw instead.
    EXPECT_EQ(t.boek.basis.at("rollen"), (Basis{2, Json()}));
    EXPECT_TRUE(json_gelijk(t.boek.ruw.at("rollen"), js(R"({"rollen": ["haard", "bureau"]})")));
    EXPECT_FALSE(uit.meer);
}

TEST(Samenvoegen, AFinishedRoundIsCountedBeforeTheNewRound) {
    Proef t("a");
    Moment mijn_start = samen_nu - 30 * minuut;
    t.s().phase = Fase::AwaitingHearth;
    // The finished round exists only as this start moment, and the remote session overwrites it.
    // It must therefore be queued as a fact first, or the round would be lost. The count becomes 7
    // from the totals + 1 from the queue = 8.
    t.s().laatsteRondeStart = mijn_start;
    t.s().rondesGezien = {mijn_start};
    t.zet_basis("sessie", R"({"fase": "atHearth"})");
    Moment hun_start = samen_nu - 5 * minuut;
    auto a = antwoord();
    a.totalen = {0, 7};
    meld(a, "sessie",
         vul_json(R"({"fase": "burning", "rondeStart": %1, "rondeEinde": %2, "rondes": [%1], "reeks": 2})", hun_start,
                  hun_start + 25 * minuut),
         "b");
    auto uit = t.voeg_samen({}, a);
    ASSERT_EQ(t.boek.wachtrij.size(), 1u);
    EXPECT_EQ(t.boek.wachtrij[0].id, "r:" + std::to_string(mijn_start));
    EXPECT_EQ(t.boek.wachtrij[0].dag, "2026-12-14");
    EXPECT_EQ(t.s().phase, Fase::Burning);
    EXPECT_EQ(t.s().roundStartedAt, hun_start);
    EXPECT_EQ(t.s().totalRounds, 8);
    EXPECT_EQ(t.s().stats.at("2026-12-14").rounds, 1);
    EXPECT_TRUE(uit.meer);
}

TEST(Samenvoegen, AnOpenSessionGivesWayToAnothersAndReturnsItsUnusedCredit) {
    Proef t("a");
    // The session runs 300 seconds in all. The half seconds show the rounding: 90.5 seconds are
    // left and 90 go back.
    Moment start = samen_nu - 209'500;
    t.s().scrollStartedAt = start;
    t.s().scrollEndsAt = samen_nu + 90'500;
    t.s().sessiesGezien = {start};
    t.zet_basis("scroll", R"({"start": null, "einde": null, "sessies": []})");
    auto a = antwoord();
    meld(a, "scroll", vul_json(R"({"start": %1, "einde": %2, "sessies": [%1]})", samen_nu - 10'000, samen_nu + 290'000), "b");
    t.voeg_samen({}, a);
    ASSERT_EQ(t.boek.wachtrij.size(), 1u);
    const Feit& f = t.boek.wachtrij[0];
    EXPECT_EQ(f.id, "f:" + std::to_string(start));
    EXPECT_EQ(f.tg, 90);     // unused seconds back to the credit (earn mode)
    EXPECT_EQ(f.som.spentMinutes, 4);   // 300 planned - 90 unused = 210 s = 3.5 min
    EXPECT_EQ(t.s().scrollStartedAt, samen_nu - 10'000);
    // The totals in the answer are zero, so this credit comes from the queued fact alone.
    EXPECT_EQ(t.s().tegoedSeconds, 90);
}

TEST(Samenvoegen, AClosedVaultHoldsOffALocalEscape) {
    Proef t("a");
    t.zet_basis("config", json_schrijf(t.sectie("config")));
    t.s().config.focusMinutes = 40;
    // Normally a local change of the way out survives, as the second half shows. A remote vault
    // whose window is not open overrules it. The rest still merges field by field: the local 40
    // minutes stay, and the lock mode unchanged here is taken from the other side.
    t.s().config.uitweg = Uitweg::Streng;
    Json hun = t.sectie("config");
    // The group closed the vault: schema mode, one valid window that is not open now.
    auto& o = hun.als_object();
    // Fields are replaced in place, so a key that sectie_json does not write would be skipped
    // without an error.
    for (auto& [k, v] : o) {
        if (k == "focusMinuten") v = Json(25);
        if (k == "uitweg") v = Json("kluis");
        if (k == "slotModus") v = Json("schema");
        if (k == "tijdvakken") v = js(R"([{"id": "nacht", "dagen": [1, 2, 3, 4, 5, 6, 7], "start": 0, "einde": 60}])");
    }
    auto a = antwoord();
    a.registers["config"] = {hun, 5, "b"};
    t.voeg_samen({}, a);
    EXPECT_EQ(t.s().config.focusMinutes, 40);
    EXPECT_EQ(t.s().config.uitweg, Uitweg::Kluis);
    EXPECT_EQ(t.s().config.slotModus, SlotModus::Schema);

    // Without the vault the local change of the way out is kept.
    Proef open("a");
    open.zet_basis("config", json_schrijf(open.sectie("config")));
    open.s().config.uitweg = Uitweg::Streng;
    // o still refers to the object inside hun, so this edits hun, which then has to be put into
    // the answer again.
    for (auto& [k, v] : o)
        if (k == "uitweg") v = Json("sommen");
    a.registers["config"] = {hun, 5, "b"};
    open.voeg_samen({}, a);
    EXPECT_EQ(open.s().config.uitweg, Uitweg::Streng);
    EXPECT_EQ(open.s().config.slotModus, SlotModus::Schema);
}

TEST(Samenvoegen, AModeChangeClosesTheOpenSessionUnderTheOldMode) {
    Proef t("a");
    Moment start = samen_nu - 180'000;
    t.s().scrollStartedAt = start;
    // The session must be closed before the new configuration is applied, because the mode decides
    // what happens to unused time. Under the earn mode 120 seconds return to the credit.
    t.s().scrollEndsAt = samen_nu + 120'000;  // a slice of credit, two minutes left
    t.zet_basis("config", json_schrijf(t.sectie("config")));
    Json hun = t.sectie("config");
    for (auto& [k, v] : hun.als_object())
        if (k == "slotModus") v = Json("schema");
    auto a = antwoord();
    a.registers["config"] = {hun, 5, "b"};
    t.voeg_samen({}, a);
    EXPECT_EQ(t.s().config.slotModus, SlotModus::Schema);
    EXPECT_FALSE(t.s().scrollEndsAt);
    ASSERT_EQ(t.boek.wachtrij.size(), 1u);
    EXPECT_EQ(t.boek.wachtrij[0].id, "f:" + std::to_string(start));
    EXPECT_EQ(t.boek.wachtrij[0].tg, 120);  // earn mode returns the unused credit
    EXPECT_EQ(t.s().tegoedSeconds, 120);
    // The closing fact is in the book's queue and none is left in ws.feiten. The one effect is the
    // message, where 120 seconds reads as 2 min.
    EXPECT_TRUE(t.ws.feiten.empty());
    ASSERT_EQ(t.ws.gevolgen.size(), 1u);
    EXPECT_EQ(std::get<Bericht>(t.ws.gevolgen[0]).tekst, "Gestopt: 2 min terug in je tegoed. Het slot is weer dicht.");
}

TEST(Samenvoegen, EmptyDaysAreDropped) {
    Proef t("a");
    auto a = antwoord();
    a.volledig = true;
    a.dagen["2026-12-12"] = {};
    a.dagen["2026-12-13"] = {1, 0, 25, 10, 0, 0};
    a.dagen["2026-12-14"] = {2, 0, 50, 20, 0, 0};
    t.boek.server.dagen["2026-11-01"] = {1, 0, 0, 0, 0, 0};  // replaced by a complete list
    // Cancels the 13th exactly: 1 - 1 rounds, 25 - 25 and 10 - 10. That day then disappears from
    // stats like the empty 12th, yet the server copy keeps all three days as delivered.
    Feit terug{"c:1", "2026-12-13", {-1, 0, -25, -10, 0, 0}, -600, -1};
    t.boek.wachtrij = {terug};
    t.voeg_samen({}, a);
    EXPECT_EQ(t.s().stats.size(), 1u);
    EXPECT_EQ(t.s().stats.at("2026-12-14").rounds, 2);
    EXPECT_EQ(t.boek.server.dagen.size(), 3u);
    EXPECT_EQ(t.s().tegoedSeconds, 0);  // never below zero
}

TEST(Samenvoegen, SentButUnansweredSectionsKeepTheirBase) {
    Proef t("a");
    t.zet_basis("sleutel", R"({"vanaf": 1})", 3);
    Json vangnet = t.sectie("vangnet");
    t.voeg_samen(verzonden({}, {{"sleutel", js(R"({"vanaf": 2})")}, {"vangnet", vangnet}}, 0, false), antwoord());
    // Neither refused nor reported back: the sent value 2 replaces the base value 1, and the
    // version stays 3. A section without a base starts at version 0.
    EXPECT_EQ(t.boek.basis.at("sleutel"), (Basis{3, js(R"({"vanaf": 2})")}));
    EXPECT_EQ(t.boek.basis.at("vangnet").v, 0);
}

TEST(Samenvoegen, TheSafetyNetGoesOffAtTheAgreedMoment) {
    Proef t("a");
    Moment uit_vanaf = samen_nu - 1;
    t.s().config.vangnet = true;
    t.s().vangnetUitVanaf = uit_vanaf;
    // The base equals the local moment, which makes it agreed. Since it has passed, the net is
    // switched off and the moment is cleared. That changes the configuration, so meer is true. The
    // 0 is unused because the pattern has no %2.
    t.zet_basis("vangnet", vul_json(R"({"uitVanaf": %1})", uit_vanaf, 0));
    auto uit = t.voeg_samen({}, antwoord());
    EXPECT_FALSE(t.s().config.vangnet);
    EXPECT_FALSE(t.s().vangnetUitVanaf);
    EXPECT_TRUE(uit.meer);

    Proef later("a");  // the agreed time has not come at the service
    later.s().config.vangnet = true;
    later.s().vangnetUitVanaf = samen_nu + 1;
    later.zet_basis("vangnet", vul_json(R"({"uitVanaf": %1})", samen_nu + 1, 0));
    later.voeg_samen({}, antwoord());
    EXPECT_TRUE(later.s().config.vangnet);
}

TEST(Samenvoegen, EmptyingTheBookLeavesAFreshNonNativeBook) {
    Boek b;
    b.koppeling = Koppeling{"v", "a", "t"};
    b.wachtrij = {feit("r:1")};
    b.klok = 5;
    b.wisGepland = b.eersteSyncGedaan = true;
    b.basis["x"] = {};
    leeg_boek(b);
    // Comparing with a default book shows every field set above that leeg_boek would leave behind,
    // the link to the group included.
    Boek verwacht;
    verwacht.inheems = false;
    EXPECT_EQ(b, verwacht);
}
