// The kind of session is what answers, not what the variables say: a user can
// start the next session with XDG_SESSION_TYPE=wayland (or a WAYLAND_DISPLAY
// that leads nowhere) on an X11 desktop, and the Wayland road would hide
// nothing there.
#include <gtest/gtest.h>

#include "bureaublad.hpp"
#include "platform/linux/dienst/sessie.hpp"

namespace zindra::proef {
namespace {

namespace lb = zindra::platform::linuxos;

TEST(Sessiesoort, AnX11DesktopIsTakenForX11WhateverTheVariablesSay) {
    Bureaublad b(true, false);
    struct Geval {
        const char* soort;
        const char* wayland;
    } gevallen[] = {
        {"wayland", nullptr},
        {"wayland", "wayland-0"},
        {"wayland", "/nergens/wayland-1"},
        {"x11", nullptr},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(std::string(g.soort) + ", WAYLAND_DISPLAY=" + (g.wayland ? g.wayland : "(geen)"));
        Omgevingswaarde s("XDG_SESSION_TYPE", g.soort), w("WAYLAND_DISPLAY", g.wayland);
        auto v = lb::dienst::kies_venstersysteem();
        EXPECT_EQ(v->naam(), "x11");
    }
}

}  // namespace
}  // namespace zindra::proef
