// The one place that probes the session for its window system. The desktop
// service (bureaudienst.hpp) calls it; the program learns the answer from
// the service's hello.
#pragma once

#include <memory>

#include "platform/linux/venstersysteem.hpp"

namespace zindra::platform::linux_bureau {

// The window-system back end this session offers: X11 with or without a
// window manager, KWin's script in a KDE Plasma Wayland session; where none
// of ours reaches the display (another Wayland session, no display at all),
// the stand-in that hides nothing and says why.
std::unique_ptr<Venstersysteem> kies_venstersysteem();

}  // namespace zindra::platform::linux_bureau
