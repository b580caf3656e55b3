// The choice of this computer's window-system back end, made once from what
// the session offers, and the one line the user reads where none can hide.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/linux/sessiediensten.hpp"
#include "platform/linux/dienst/sessie.hpp"
#include "tests/app/hulp/tijdelijk.hpp"

namespace zindra::platform {
namespace {

using namespace zindra::platform::linuxos;
using Omgeving = proef::Omgevingswaarde;

TEST(Sessie, WithoutADisplayNothingIsWatchedAndTheLineSaysSo) {
    Omgeving x("DISPLAY", nullptr), w("WAYLAND_DISPLAY", nullptr), s("XDG_SESSION_TYPE", "tty");
    auto b = maak_sessiediensten({}, ZINDRA_BUREAUDIENST);
    EXPECT_EQ(b->vensters->naam(), "geen");
    EXPECT_FALSE(b->tabs);
    EXPECT_EQ(b->platform->beperking(), std::string(beperking_geen_scherm));
    EXPECT_FALSE(b->platform->werkruimte.voorste());
    EXPECT_FALSE(b->platform->werkruimte.verberg(1));
    // No browser can be read here: the guard's unreadable-browser rule covers it.
    LopendeApp firefox{"firefox-esr", "Firefox ESR", 1, BrowserSoort::Firefox};
    EXPECT_EQ(b->platform->browsers.lees(firefox).soort, AdresUitslag::Onleesbaar);
}

// Under Wayland the X server is Xwayland, which sees only X11 windows: the
// X11 back end must not be taken for the desktop, even with DISPLAY set.
TEST(Sessie, AWaylandSessionIsNotTakenForItsXwayland) {
    for (const char* wayland : {"wayland-test", static_cast<const char*>(nullptr)}) {
        Omgeving x("DISPLAY", ":999"), w("WAYLAND_DISPLAY", wayland), s("XDG_SESSION_TYPE", "wayland"),
            sway("SWAYSOCK", nullptr);
        auto v = kies_venstersysteem();
        EXPECT_EQ(v->naam(), "geen");
        EXPECT_TRUE(v->heeft_scherm());
        EXPECT_FALSE(v->bus_kan_typen());
        EXPECT_EQ(v->beperking(), std::string(beperking_wayland));
    }
}

}  // namespace
}  // namespace zindra::platform
