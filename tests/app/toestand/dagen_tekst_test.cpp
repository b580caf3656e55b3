/*
 * Checks a text of the day history that is kept and brought up to date after changes. One
 * DagenTekst follows one map through a chain of edits; after an edit ververs must run first, and
 * the text must then match the one written from the whole map in a single go.
 */
#include "app/toestand/dagen_tekst.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "app/opslag/bestand.hpp"
#include "kern/json.hpp"

using namespace zindra;
using app::toestand::DagenTekst;
using app::toestand::DagVolgorde;

namespace {

std::string volledig(const kern::Dagen& d) { return kern::json_schrijf(app::opslag::dagstats_kaart_naar_json(d)); }

}  // namespace

// Every step changes the map in another place: the kept text must read as
// the whole map written anew, whichever blocks moved.
TEST(DagenTekst, FollowsEveryChangeAsTheWholeMapWrittenAnew) {
    kern::Dagen dagen;
    // January, March and May leave room for a new month before, between and after them.
    for (const char* dag : {"2023-01-05", "2023-01-06", "2023-03-01", "2023-05-09", "2023-05-10"})
        dagen[dag] = kern::DagStats{1, 0, 25, 10, 0, 0};
    DagenTekst tekst(DagVolgorde::Opslag);
    ASSERT_TRUE(tekst.ververs(dagen));
    EXPECT_EQ(tekst.tekst(), volledig(dagen));

    struct Stap {
        const char* wat;
        std::function<void(kern::Dagen&)> doe;
        bool anders;
    } stappen[] = {
        {"the last month", [](kern::Dagen& d) { d["2023-05-10"].rounds += 1; }, true},
        {"a new last month", [](kern::Dagen& d) { d["2023-06-01"].rounds = 3; }, true},
        {"a month in the middle", [](kern::Dagen& d) { d["2023-03-01"].focusMinutes = 999; }, true},
        {"a new month in the middle", [](kern::Dagen& d) { d["2023-04-15"].rounds = 2; }, true},
        {"a new first month", [](kern::Dagen& d) { d["2022-12-31"].rounds = 1; }, true},
        {"a month's only day gone", [](kern::Dagen& d) { d.erase("2023-03-01"); }, true},
        {"the first month gone", [](kern::Dagen& d) { d.erase("2022-12-31"); }, true},
        {"a key shorter than a month", [](kern::Dagen& d) { d["2023"].rounds = 7; }, true},
        {"a day touched, the same", [](kern::Dagen& d) { d["2023-01-05"].rounds += 0; }, false},
        {"two months at once", [](kern::Dagen& d) {
             d["2023-01-06"].aborted = 4;
             d["2023-06-01"].sleutels = 2;
         }, true},
        {"the last days gone", [](kern::Dagen& d) {
             d.erase("2023-06-01");
             d.erase("2023-05-09");
             d.erase("2023-05-10");
         }, true},
    };
    for (auto& stap : stappen) {
        stap.doe(dagen);
        // ververs reports whether the text changed and not whether the map was touched: adding 0
        // rounds to a day gives false. The steps build on each other, so their order counts.
        EXPECT_EQ(tekst.ververs(dagen), stap.anders) << stap.wat;
        EXPECT_EQ(tekst.tekst(), volledig(dagen)) << stap.wat;
        EXPECT_EQ(tekst.grootte(), tekst.tekst().size()) << stap.wat;
    }

    // Emptied, then filled again.
    for (auto sleutel : std::vector<std::string>{"2023", "2023-01-05", "2023-01-06", "2023-04-15"}) dagen.erase(sleutel);
    EXPECT_TRUE(tekst.ververs(dagen));
    EXPECT_EQ(tekst.tekst(), "{}");
    dagen["2024-02-29"].rounds = 1;
    EXPECT_TRUE(tekst.ververs(dagen));
    EXPECT_EQ(tekst.tekst(), volledig(dagen));
}
