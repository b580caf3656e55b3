/*
 * Builds the request of one sync round from a ledger, a state and the lock lists. Sections that
 * differ from their agreed base go out with that base's version, laid over the raw copy; queued
 * facts go along up to 500.
 */
#include "kern/sync_vraag.hpp"

#include <gtest/gtest.h>

#include "json_hulp.hpp"
#include "toestel.hpp"

#include "kern/secties.hpp"

using namespace zindra::kern;

TEST(SyncVraag, OnlyChangedSectionsAreSentOverTheRawCopy) {
    Toestel t("a");
    constexpr Moment nu = 1000;
    // Agree on the present value of each section first, so that just the two edits below, to the
    // key moment and the site list, count as changes.
    for (auto naam : sectie_namen)
        t.boek.basis[std::string(naam)] = {3, *sectie_json(naam, t.s(), t.lijsten, nu)};
    t.s().volgendeSleutelVanaf = 99;
    t.lijsten.sites = {"x.nl"};
    t.boek.ruw["sleutel"] = js(R"({"vanaf": 5, "nieuwer": [1]})");  // a member a later version wrote
    t.boek.ruw["bureaublad"] = js("null");
    t.boek.tijdperk = 4;
    t.boek.wisGepland = true;
    // One fact more than a request takes: r:0 to r:499 go, r:500 does not.
    for (int i = 0; i < 501; ++i) t.boek.wachtrij.push_back({"r:" + std::to_string(i), std::nullopt, {}, 0, 1});

    Verzonden v = maak_verzonden(t.boek, t.s(), t.lijsten, nu);
    EXPECT_EQ(v.tijdperk, 4);
    EXPECT_TRUE(v.wis);
    ASSERT_EQ(v.feiten.size(), 500u);
    EXPECT_EQ(v.feiten.front(), "r:0");
    EXPECT_EQ(v.feiten.back(), "r:499");
    EXPECT_EQ(te_verzenden_feiten(t.boek).size(), 500u);
    EXPECT_EQ(json_schrijf(registers_json(v)),
              R"({"bureaublad":{"w":{"apps":{"linux":[],"macos":[],"windows":[]},"sites":["x.nl"]},"b":3},)"
              R"("sleutel":{"w":{"nieuwer":[1],"vanaf":99},"b":3}})");

    // Without any agreed value every section goes, from version 0.
    Toestel nieuw("b");
    Verzonden alles = maak_verzonden(nieuw.boek, nieuw.s(), nieuw.lijsten, nu);
    EXPECT_EQ(alles.registers.size(), 6u);
    EXPECT_EQ(alles.basisversies.at("config"), 0);
}
