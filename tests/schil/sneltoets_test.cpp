// The global shortcut for real: a key grab on the test's own X display, a
// synthetic Control+Alt+F through XTest, and the main window toggling.
#include "app/basis/looptijd.hpp"
#include "app/basis/taken.hpp"
#include "app/bureaublad/sneltoets.hpp"
#include "app/bureaublad/vensters.hpp"
#include "schil/gtkschil.hpp"
#include "schil/sneltoets.hpp"
#include "tests/app/hulp/wachten.hpp"
#include "tests/schil/toetsen.hpp"
#include "tests/steun/bestuurder.hpp"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace zindra;
using namespace std::chrono_literals;
using proef::druk_sneltoets;
using proef::wacht_tot;

TEST(Sneltoets, ControlAltFTogglesTheMainWindowAndRegistersOnce) {
    schil::SchilOpties opties;
    opties.app_id = "nl.zindra.sneltoets" + std::to_string(::getpid());
    opties.enkel_exemplaar = false;
    schil::GtkSchil s(opties, {});
    // The press goes the program's own way: a task of the shell toggles the window.
    app::basis::Looptijd looptijd;
    auto taken = std::make_shared<app::basis::Taken>(looptijd);
    s.omgeving().taken = taken;
    std::atomic<int> drukken{0};
    schil::KeybinderSneltoets toets([&] {
        ++drukken;
        app::bureaublad::bij_sneltoets(s);
    });
    zindra::proef::Bestuurder bestuurder;
    char naam[] = "zindra-proef";
    char* argv[] = {naam, nullptr};
    int code = s.draai(1, argv, [&](schil::GtkSchil& gs) -> std::expected<void, std::string> {
        if (auto r = app::bureaublad::bouw_hoofdvenster(gs, false); !r) return r;
        // As start-up does it, on the main thread.
        app::bureaublad::zet_sneltoets(&toets, true, false);
        EXPECT_TRUE(toets.geregistreerd());
        bestuurder.start(gs, [&] {
            app::bureaublad::zet_sneltoets(&toets, true, false);  // already registered: nothing to do
            EXPECT_TRUE(toets.geregistreerd());
            EXPECT_FALSE(gs.is_zichtbaar("hoofd"));

            druk_sneltoets();
            EXPECT_TRUE(wacht_tot([&] { return gs.is_zichtbaar("hoofd"); }));
            EXPECT_EQ(drukken.load(), 1);  // the release is no second press

            // In front it hides; behind another window it would come forward.
            bool voor = wacht_tot([&] { return gs.heeft_focus("hoofd").value_or(false); }, 2s);
            druk_sneltoets();
            EXPECT_TRUE(wacht_tot([&] { return drukken.load() == 2; }));
            EXPECT_TRUE(wacht_tot([&] { return gs.is_zichtbaar("hoofd") == !voor; })) << "in front: " << voor;

            // Unregistered, the keys reach nobody.
            app::bureaublad::zet_sneltoets(&toets, false, false);
            EXPECT_FALSE(toets.geregistreerd());
            druk_sneltoets();
            std::this_thread::sleep_for(300ms);
            EXPECT_EQ(drukken.load(), 2);
            // A test copy leaves the grab alone.
            app::bureaublad::zet_sneltoets(&toets, true, true);
            EXPECT_FALSE(toets.geregistreerd());
        });
        return {};
    });
    bestuurder.wacht();
    taken->stop();
    EXPECT_EQ(code, 0);
}
