/*
 * Walks a watch through a series of changes to real files and links in a temporary folder. After
 * each change veranderd() is asked twice: the first answer tells whether the change touched the
 * way to the zone, the second must be no, because asking uses up the news. Each step builds on the
 * tree left by the one before, so their order is part of the test. For a way that cannot be
 * followed the answer stays yes.
 */
#include "app/basis/zonewacht.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "app/hulp/tijdelijk.hpp"

using namespace zindra::app::basis;
using zindra::proef::TijdelijkeMap;
namespace fs = std::filesystem;

namespace {

// Both modes write an existing file in place, so it remains the same file; the steps that replace
// one use a rename.
void schrijf(const fs::path& p, std::string_view tekst, std::ios::openmode wijze = std::ios::trunc) {
    std::ofstream(p, std::ios::binary | wijze) << tekst;
}

// A link put in place the way tools do it: made beside, renamed over.
void leg_link(const fs::path& doel, const fs::path& link) {
    // create_symlink fails on a name that is taken, while rename replaces it in one step, so there
    // is no moment without a link.
    fs::path nieuw = link.string() + ".nieuw";
    fs::create_symlink(doel, nieuw);
    fs::rename(nieuw, link);
}

}  // namespace

// The way of a system's zone: etc/localtime -> ../zoneinfo/Europe/A -> B, a file.
TEST(Zonewacht, SeesEveryChangeOnTheWayToTheZoneAndNothingBeside) {
    TijdelijkeMap m;
    fs::create_directories(m.pad / "etc");
    fs::create_directories(m.pad / "zoneinfo/Europe");
    const fs::path europa = m.pad / "zoneinfo/Europe";
    schrijf(europa / "B", "TZif b");
    schrijf(europa / "C", "TZif c");
    // A relative target is read from the folder of the link itself: B is zoneinfo/Europe/B, and
    // the .. below starts from etc.
    fs::create_symlink("B", europa / "A");
    fs::create_symlink("../zoneinfo/Europe/A", m.pad / "etc/localtime");
    schrijf(m.pad / "etc/anders", "");

    auto wacht = Zonewacht::open(m.pad / "etc/localtime");
    ASSERT_TRUE(wacht);
    // What stood there at the opening counts as seen.
    EXPECT_FALSE(wacht->veranderd());

    struct Stap {
        const char* wat;
        std::function<void()> doe;
        bool veranderd;
    } stappen[] = {
        {"another file of the folder written", [&] { schrijf(m.pad / "etc/anders", "x"); }, false},
        {"another zone beside it written", [&] { schrijf(europa / "D", "TZif d"); }, false},
        {"the zone's file written in place", [&] { schrijf(europa / "B", "+", std::ios::app); }, true},
        {"the zone's file replaced (a tzdata update)",
         [&] {
             // Writing B.nieuw touches nothing on the way; the rename over B does. The name B then
             // means another file, so a watch still tied to the old one would miss the write in
             // the next step.
             schrijf(europa / "B.nieuw", "TZif b2");
             fs::rename(europa / "B.nieuw", europa / "B");
         },
         true},
        {"the new file written: the watch followed it", [&] { schrijf(europa / "B", "+", std::ios::app); }, true},
        {"the link in the middle now names C", [&] { leg_link("C", europa / "A"); }, true},
        {"B is no longer on the way", [&] { schrijf(europa / "B", "+", std::ios::app); }, false},
        {"C is", [&] { schrijf(europa / "C", "+", std::ios::app); }, true},
        {"localtime set to another zone", [&] { leg_link(europa / "B", m.pad / "etc/localtime"); }, true},
        {"localtime removed", [&] { fs::remove(m.pad / "etc/localtime"); }, true},
        {"nothing there: the other files are not the way", [&] { schrijf(europa / "B", "+", std::ios::app); }, false},
        {"localtime made again as a file", [&] { schrijf(m.pad / "etc/localtime", "TZif eigen"); }, true},
        {"and written", [&] { schrijf(m.pad / "etc/localtime", "+", std::ios::app); }, true},
        {"localtime naming a zone not there yet", [&] { leg_link(europa / "E", m.pad / "etc/localtime"); }, true},
        {"that zone installed", [&] { schrijf(europa / "E", "TZif e"); }, true},
    };
    for (const auto& s : stappen) {
        s.doe();
        EXPECT_EQ(wacht->veranderd(), s.veranderd) << s.wat;
        // One step can be several file operations, such as making a link and renaming it. The
        // first answer must take them all, or the next step would inherit a stale yes.
        EXPECT_FALSE(wacht->veranderd()) << s.wat << ", asked again";
    }
}

// Opening succeeds for both paths, though one is a link to itself and the other lies in a folder
// that does not exist. The failure shows in the answers instead.
TEST(Zonewacht, AWayThatCannotBeWatchedAlwaysMayHaveChanged) {
    TijdelijkeMap m;
    fs::create_directories(m.pad / "etc");
    fs::create_symlink("localtime", m.pad / "etc/localtime");  // a loop
    auto lus = Zonewacht::open(m.pad / "etc/localtime");
    ASSERT_TRUE(lus);
    auto zonder_map = Zonewacht::open(m.pad / "weg/localtime");
    ASSERT_TRUE(zonder_map);
    // Asked twice because, unlike above, an answer must not use up the doubt.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(lus->veranderd());
        EXPECT_TRUE(zonder_map->veranderd());
    }
}
