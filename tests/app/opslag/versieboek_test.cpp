// What start-up learns about versions, and what it tells the user afterwards.
#include <gtest/gtest.h>

#include "app/opslag/versieboek.hpp"

using namespace zindra::app;
using namespace zindra::app::opslag;

// Each row is one start of version 1.2.0, with what the preferences held before it and the notes
// expected from it. An update under way is judged by its target: with 1.3.0 still under way while
// 1.2.0 runs, 1.3.0 is noted as failed; with target 1.2.0 there is no failure, and the stored
// 1.1.0 becomes the previous version.
TEST(Versieboek, EarlierVersionAndUpdateUnderWay) {
    struct Geval {
        std::string opgeslagen;
        std::optional<opslag::Onderweg> onderweg;
        std::optional<std::string> vorige, mislukt;
        bool toon;
    } gevallen[] = {
        {"", std::nullopt, std::nullopt, std::nullopt, false},         // first start ever
        {"1.2.0", std::nullopt, std::nullopt, std::nullopt, false},    // the same version
        {"1.1.0", std::nullopt, "1.1.0", std::nullopt, false},         // updated
        {"1.2.0", opslag::Onderweg{"1.3.0", true}, std::nullopt, "1.3.0", true},  // the update did not change the version
        {"1.1.0", opslag::Onderweg{"1.2.0", false}, "1.1.0", std::nullopt, false},  // the update went through
    };
    for (auto& g : gevallen) {
        Voorkeuren v;
        v.versie = g.opgeslagen;
        v.onderweg = g.onderweg;
        Opstartnotities n = boek_versie(v, "1.2.0");
        EXPECT_EQ(n.vorige_versie, g.vorige) << g.opgeslagen;
        EXPECT_EQ(n.mislukte_update, g.mislukt) << g.opgeslagen;
        EXPECT_EQ(n.onderweg_toon, g.toon) << g.opgeslagen;
        // The same call moves the stored version on, so a next start from these preferences is
        // like the second row and doesn't announce the update again.
        EXPECT_EQ(v.versie, "1.2.0");
        EXPECT_FALSE(v.onderweg);  // never written back
    }
}

TEST(Versieboek, NoticesInOrder) {
    // Empty notes give an empty list, so an ordinary start shows nothing.
    EXPECT_TRUE(opslag::opstartberichten({}, "1.2.0", "zindra.nl").empty());
    opslag::Opstartnotities n;
    n.vorige_versie = "1.1.0";
    n.hersteld = true;
    // Comparing whole vectors fixes the order too: the update comes before the restored backup.
    EXPECT_EQ(opslag::opstartberichten(n, "1.2.0", "zindra.nl"),
              (std::vector<opslag::Opstartbericht>{
                  {"Zindra is bijgewerkt naar versie 1.2.0.", "succes"},
                  {"Je gegevensbestand ontbrak of was beschadigd. Zindra heeft alles teruggezet uit de reservekopie.",
                   "info"}}));
    opslag::Opstartnotities m;
    m.mislukte_update = "1.3.0";
    // The text names the version that was not reached, not the running 1.2.0.
    EXPECT_EQ(opslag::opstartberichten(m, "1.2.0", "zindra.nl"),
              (std::vector<opslag::Opstartbericht>{
                  {"Bijwerken naar versie 1.3.0 lukte niet. Probeer het later nog eens, of haal hem op zindra.nl.",
                   "waarschuwing"}}));
}
