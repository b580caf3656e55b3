// The global shortcut on the test's own display: Control+Alt+F through
// XTest, and a shell whose shortcut goes the program's own way.
#pragma once
// Google Test before Xlib: Xlib's macros (None, Bool, …) break its headers.
#include <gtest/gtest.h>

#include "app/basis/looptijd.hpp"
#include "app/basis/taken.hpp"
#include "app/integratie/sneltoets.hpp"
#include "app/integratie/vensters.hpp"
#include "schil/gtkschil.hpp"
#include "schil/sneltoets.hpp"
#include "tests/app/hulp/wachten.hpp"
#include "tests/steun/bestuurder.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace zindra::proef {

// Pressed, held for `vast` (a hand holds it a moment), then let go. X drops
// every key pressed while no window has the input focus, a grabbed one too:
// right after the window in front was hidden, until the window manager gives
// the focus on. So the press waits for a focus first (at most 10 s).
inline void druk_sneltoets(std::chrono::milliseconds vast = {}) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    (void)wacht_tot(
        [d] {
            Window focus = None;
            int terug = 0;
            XGetInputFocus(d, &focus, &terug);
            return focus != None;
        },
        std::chrono::seconds(10));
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

// A shell with the program's shortcut: a press is counted and a task of the
// shell toggles the main window, as in the program.
class SneltoetsSchil {
public:
    explicit SneltoetsSchil(const std::string& naam)
        : s_(opties(naam), {}), taken_(std::make_shared<app::basis::Taken>(looptijd_)), toets_([this] {
              ++drukken;
              app::integratie::bij_sneltoets(s_);
          }) {
        s_.omgeving().taken = taken_;
    }

    std::atomic<int> drukken{0};
    schil::KeybinderSneltoets& toets() { return toets_; }

    // Runs the shell with its main window (`getoond` or hidden) and the
    // shortcut on, as start-up sets them up on the main thread; `bij_start`
    // follows there, then `rij` drives from a thread of its own. The exit code.
    int draai(bool getoond, const std::function<void(schil::GtkSchil&)>& bij_start,
              const std::function<void(schil::GtkSchil&)>& rij) {
        Bestuurder bestuurder;
        char naam[] = "zindra-proef";
        char* argv[] = {naam, nullptr};
        int code = s_.draai(1, argv, [&](schil::GtkSchil& gs) -> std::expected<void, std::string> {
            if (auto r = app::integratie::bouw_hoofdvenster(gs, getoond); !r) return r;
            app::integratie::zet_sneltoets(&toets_, true, false);
            if (bij_start) bij_start(gs);
            bestuurder.start(gs, [&] { rij(gs); });
            return {};
        });
        bestuurder.wacht();
        taken_->stop();
        return code;
    }

private:
    static schil::SchilOpties opties(const std::string& naam) {
        schil::SchilOpties o;
        o.app_id = "nl.zindra." + naam + std::to_string(::getpid());
        o.enkel_exemplaar = false;
        return o;
    }

    schil::GtkSchil s_;
    app::basis::Looptijd looptijd_;
    std::shared_ptr<app::basis::Taken> taken_;
    schil::KeybinderSneltoets toets_;
};

}  // namespace zindra::proef
