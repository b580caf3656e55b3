// Control+Alt+F through XTest on the test's own display, as a keyboard gives
// it: pressed, held for `vast` (a hand holds it a moment), then let go.
#pragma once
// Google Test before Xlib: Xlib's macros (None, Bool, …) break its headers.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <thread>

namespace zindra::proef {

inline void druk_sneltoets(std::chrono::milliseconds vast = {}) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L), alt = XKeysymToKeycode(d, XK_Alt_L), f = XKeysymToKeycode(d, XK_f);
    for (KeyCode k : {ctrl, alt, f}) XTestFakeKeyEvent(d, k, True, CurrentTime);
    if (vast.count() > 0) {
        XSync(d, False);
        std::this_thread::sleep_for(vast);
    }
    for (KeyCode k : {f, alt, ctrl}) XTestFakeKeyEvent(d, k, False, CurrentTime);
    XSync(d, False);
    XCloseDisplay(d);
}

}  // namespace zindra::proef
