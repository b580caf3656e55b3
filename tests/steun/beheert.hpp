// Whether a window manager on the test's own X display is managing yet.
#pragma once

#include <chrono>

namespace zindra::proef {

// True once a window manager on $DISPLAY manages a window mapped now: a probe
// window of our own, which asks for no focus, is given WM_STATE. A manager
// that has just named its check window may still be starting, and one that is
// starting can lose a window mapped in that moment; only this shows it is past
// that. False when `max` passed first or there is no display.
bool beheerder_beheert(std::chrono::milliseconds max = std::chrono::seconds(10));

}  // namespace zindra::proef
