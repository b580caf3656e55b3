// The one place that probes the session for its window system. The desktop
// service (bureaudienst.hpp) calls it; the program learns the answer from
// the service's hello.
#pragma once

#include <memory>

#include "platform/linux/venstersysteem.hpp"

namespace zindra::platform::linuxos::dienst {

// The window-system back end this session offers, by what answers rather
// than by what the environment says: on Wayland sway's IPC, else the wlroots
// list of toplevels, else KWin's script, else GNOME Shell's extension; on X11
// the X server, with or without a window manager. Where none of ours reaches
// the display (another Wayland compositor, no display at all), the stand-in
// that hides nothing and says why.
std::unique_ptr<Venstersysteem> kies_venstersysteem();

}  // namespace zindra::platform::linuxos::dienst
