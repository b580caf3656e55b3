// The global shortcut for real: a key grab on the test's own X display, a
// synthetic Control+Alt+F through XTest, and the main window toggling.
#include "tests/app/hulp/wachten.hpp"
#include "tests/schil/toetsen.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace zindra;
using namespace std::chrono_literals;
using proef::druk_sneltoets;
using proef::wacht_tot;

TEST(Sneltoets, ControlAltFTogglesTheMainWindowAndRegistersOnce) {
    proef::SneltoetsSchil p("sneltoets");
    auto& toets = p.toets();
    int code = p.draai(
        false, [&](schil::GtkSchil&) { EXPECT_TRUE(toets.geregistreerd()); },
        [&](schil::GtkSchil& gs) {
            app::integratie::zet_sneltoets(&toets, true, false);  // already registered: nothing to do
            EXPECT_TRUE(toets.geregistreerd());
            EXPECT_FALSE(gs.is_zichtbaar("hoofd"));

            druk_sneltoets();
            EXPECT_TRUE(wacht_tot([&] { return gs.is_zichtbaar("hoofd"); }));
            EXPECT_EQ(p.drukken.load(), 1);  // the release is no second press

            // In front it hides; behind another window it would come forward.
            bool voor = wacht_tot([&] { return gs.heeft_focus("hoofd").value_or(false); }, 2s);
            druk_sneltoets();
            EXPECT_TRUE(wacht_tot([&] { return p.drukken.load() == 2; }));
            EXPECT_TRUE(wacht_tot([&] { return gs.is_zichtbaar("hoofd") == !voor; })) << "in front: " << voor;

            // Unregistered, the keys reach nobody.
            app::integratie::zet_sneltoets(&toets, false, false);
            EXPECT_FALSE(toets.geregistreerd());
            druk_sneltoets();
            std::this_thread::sleep_for(300ms);
            EXPECT_EQ(p.drukken.load(), 2);
            // A test copy leaves the grab alone.
            app::integratie::zet_sneltoets(&toets, true, true);
            EXPECT_FALSE(toets.geregistreerd());
        });
    EXPECT_EQ(code, 0);
}
