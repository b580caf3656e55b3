// The windows under a real window manager (openbox on the test's own display):
// what the user sees of the global shortcut and of the floating flame.
#include "app/basis/looptijd.hpp"
#include "app/basis/taken.hpp"
#include "app/integratie/sneltoets.hpp"
#include "app/integratie/vensters.hpp"
#include "schil/gtkschil.hpp"
#include "schil/sneltoets.hpp"
#include "tests/app/hulp/wachten.hpp"
#include "tests/schil/toetsen.hpp"
#include "tests/steun/beheert.hpp"
#include "tests/steun/bestuurder.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace zindra;
using namespace std::chrono_literals;
using proef::wacht_tot;

namespace {

// True while a window manager holds the screen: the root names a check window,
// and that window names itself (an openbox that went away may leave the root's
// word dangling). A test's end waits for its openbox to be gone, so that the
// next test's openbox starts on a screen without one.
bool beheerder_actief() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    constexpr std::string_view naam = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atoom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(naam.size()), naam.data()), nullptr);
    // The window a window names as the check window; none for a window that is gone.
    auto controle = [&](xcb_window_t w) -> xcb_window_t {
        xcb_window_t uit = XCB_WINDOW_NONE;
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, atoom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        if (r && r->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(r) == sizeof uit)
            uit = *static_cast<xcb_window_t*>(xcb_get_property_value(r));
        std::free(r);
        return uit;
    };
    bool ja = false;
    if (atoom && atoom->atom != XCB_ATOM_NONE) {
        xcb_window_t w = controle(xcb_setup_roots_iterator(xcb_get_setup(c)).data->root);
        ja = w != XCB_WINDOW_NONE && controle(w) == w;
    }
    std::free(atoom);
    xcb_disconnect(c);
    return ja;
}

// Openbox for one test, started and stopped by its pid.
class MetBeheerder : public testing::Test {
protected:
    void SetUp() override {
        posix_spawn_file_actions_t f;
        posix_spawn_file_actions_init(&f);
        posix_spawn_file_actions_addopen(&f, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&f, 2, "/dev/null", O_WRONLY, 0);
        char naam[] = "openbox";
        char* argv[] = {naam, nullptr};
        ASSERT_EQ(posix_spawnp(&pid_, naam, &f, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&f);
        ASSERT_TRUE(proef::beheerder_beheert()) << "openbox beheert het scherm niet";
    }
    void TearDown() override {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        wacht_tot([] { return !beheerder_actief(); }, 5s);
    }
    pid_t pid_ = -1;
};

schil::SchilOpties opties(std::string naam) {
    schil::SchilOpties o;
    o.app_id = "nl.zindra." + naam + std::to_string(::getpid());
    o.enkel_exemplaar = false;
    return o;
}

}  // namespace

TEST_F(MetBeheerder, TheShortcutHidesTheMainWindowInFrontEveryTime) {
    proef::SneltoetsSchil p("wissel");
    int code = p.draai(true, {}, [&](schil::GtkSchil& gs) {
        ASSERT_TRUE(wacht_tot([&] { return gs.heeft_focus("hoofd").value_or(false); }));
        // What a failed wait saw: each step depends on the one before, so the
        // first failure ends the test.
        auto stand = [&] {
            auto focus = gs.heeft_focus("hoofd");
            return "; " + std::to_string(p.drukken.load()) + " keer gedrukt, het venster " +
                   (gs.is_zichtbaar("hoofd") ? "zichtbaar" : "verborgen") + ", " +
                   (!focus ? "focus onbekend" : *focus ? "met de focus" : "zonder de focus");
        };
        for (int i = 1; i <= 9; ++i) {
            SCOPED_TRACE(i);
            proef::druk_sneltoets(120ms);
            ASSERT_TRUE(wacht_tot([&] { return p.drukken.load() == 2 * i - 1 && !gs.is_zichtbaar("hoofd"); }, 3s))
                << "in front, the shortcut hides it" << stand();
            proef::druk_sneltoets(120ms);
            ASSERT_TRUE(wacht_tot([&] { return gs.is_zichtbaar("hoofd") && gs.heeft_focus("hoofd").value_or(false); }))
                << "hidden, the shortcut brings it to the front" << stand();
        }
        app::integratie::zet_sneltoets(&p.toets(), false, false);
    });
    EXPECT_EQ(code, 0);
}

TEST_F(MetBeheerder, TheFloatingFlameHasItsSizeAndKeepsItsMarginFromTheCorner) {
    schil::GtkSchil s(opties("mini"), {});
    zindra::proef::Bestuurder bestuurder;
    char naam[] = "zindra-proef";
    char* argv[] = {naam, nullptr};
    int code = s.draai(1, argv, [&](schil::GtkSchil& gs) -> std::expected<void, std::string> {
        bestuurder.start(gs, [&] {
            app::integratie::houd_mini_bij(gs, true);
            std::optional<schil::Monitor> plek;
            ASSERT_TRUE(wacht_tot([&] { return (plek = gs.plek("mini")).has_value(); }));
            auto m = gs.primaire_monitor();
            ASSERT_TRUE(m.has_value());
            // The window manager places it after it is mapped: measure once it has settled.
            auto op_zijn_plek = [&] {
                plek = gs.plek("mini");
                return plek && plek->breedte == 168 && plek->hoogte == 196 &&
                       m->x + m->breedte - (plek->x + plek->breedte) == 20 &&
                       m->y + m->hoogte - (plek->y + plek->hoogte) == 20;
            };
            wacht_tot(op_zijn_plek, 5s);
            ASSERT_TRUE(plek.has_value());
            EXPECT_EQ(plek->breedte, 168);
            EXPECT_EQ(plek->hoogte, 196);
            EXPECT_EQ(m->x + m->breedte - (plek->x + plek->breedte), 20) << "right margin";
            EXPECT_EQ(m->y + m->hoogte - (plek->y + plek->hoogte), 20) << "bottom margin";
        });
        return {};
    });
    bestuurder.wacht();
    EXPECT_EQ(code, 0);
}
