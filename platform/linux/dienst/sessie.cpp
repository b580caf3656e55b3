#include "platform/linux/dienst/sessie.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/geen.hpp"
#include "platform/linux/dienst/gnome/gnome_vensters.hpp"
#include "platform/linux/dienst/kwin/kwin_vensters.hpp"
#include "platform/linux/dienst/sway/sway_vensters.hpp"
#include "platform/linux/dienst/wlr/wlr_vensters.hpp"
#include "platform/linux/dienst/x11/x11_vensters.hpp"

namespace zindra::platform::linuxos::dienst {

namespace {

bool heeft(const char* naam) {
    const char* w = std::getenv(naam);
    return w && *w;
}

// What the variables say: only where no display answers, to choose the line
// that says why nothing can be hidden.
bool noemt_wayland() {
    const char* soort = std::getenv("XDG_SESSION_TYPE");
    return heeft("WAYLAND_DISPLAY") || (soort && std::string_view(soort) == "wayland");
}

// Whether a Wayland compositor answers on WAYLAND_DISPLAY (a name in
// XDG_RUNTIME_DIR or a path), as a client would reach it.
bool wayland_antwoordt() {
    if (!heeft("WAYLAND_DISPLAY")) return false;
    std::string pad = std::getenv("WAYLAND_DISPLAY");
    if (pad.front() != '/') {
        if (!heeft("XDG_RUNTIME_DIR")) return false;
        pad = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + pad;
    }
    sockaddr_un adres{};
    if (pad.size() >= sizeof adres.sun_path) return false;
    adres.sun_family = AF_UNIX;
    pad.copy(adres.sun_path, pad.size());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool verbonden = ::connect(fd, reinterpret_cast<const sockaddr*>(&adres), sizeof adres) == 0;
    ::close(fd);
    return verbonden;
}

// sway, or another wlroots compositor speaking its IPC: the socket it names
// must answer. None where the session names no such socket, so the other
// Wayland desktops' probes get their turn.
std::optional<std::unique_ptr<Venstersysteem>> sway_sessie() {
    if (!heeft("SWAYSOCK")) return std::nullopt;
    if (auto s = SwayVensters::verbind(std::getenv("SWAYSOCK"))) return s;
    return std::make_unique<GeenVenstersysteem>(GeenVenstersysteem::Scherm::Aanwezig, std::string(beperking_sway_stil));
}

// The Wayland desktops' back ends. They see the X11 clients too.
std::unique_ptr<Venstersysteem> wayland_sessie() {
    if (auto s = sway_sessie()) return std::move(*s);
    // Other wlroots compositors (labwc, wayfire, river, phoc): their list of
    // toplevels, where they offer it.
    if (auto wlr = WlrVensters::verbind()) return wlr;
    // KDE Plasma: KWin answers on the session bus and runs our script.
    if (auto kwin = kies_kwin()) return kwin;
    // GNOME Shell: the extension the program ships (org.gnome.Shell owned).
    if (auto gnome = kies_gnome()) return gnome;
    return std::make_unique<GeenVenstersysteem>(GeenVenstersysteem::Scherm::Aanwezig, std::string(beperking_wayland));
}

}  // namespace

std::unique_ptr<Venstersysteem> kies_venstersysteem() {
    // The session's kind by what answers, not by XDG_SESSION_TYPE, which the
    // user may set for the next start: on an X11 desktop the Wayland road
    // would hide nothing. A Wayland compositor first, so probing never starts
    // an Xwayland that waits to be asked for.
    if (wayland_antwoordt()) return wayland_sessie();
    if (heeft("DISPLAY"))
        if (auto x = X11Scherm::verbind()) {
            // Xwayland sees only the X11 windows of a Wayland desktop: taking
            // it for the desktop would hide nothing of the rest.
            if (x->is_xwayland()) return wayland_sessie();
            return std::make_unique<X11Vensters>(std::move(x));
        }
    if (noemt_wayland()) return wayland_sessie();
    return std::make_unique<GeenVenstersysteem>(GeenVenstersysteem::Scherm::Afwezig, std::string(beperking_geen_scherm));
}

}  // namespace zindra::platform::linuxos::dienst
