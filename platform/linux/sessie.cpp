#include "platform/linux/sessie.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/geen.hpp"
#include "platform/linux/gnome/gnome_vensters.hpp"
#include "platform/linux/kwin/kwin_vensters.hpp"
#include "platform/linux/sway/sway_vensters.hpp"
#include "platform/linux/x11/x11_vensters.hpp"

namespace zindra::platform::linux_bureau {

namespace {

bool heeft(const char* naam) {
    const char* w = std::getenv(naam);
    return w && *w;
}

bool is_wayland() {
    const char* soort = std::getenv("XDG_SESSION_TYPE");
    return heeft("WAYLAND_DISPLAY") || (soort && std::string_view(soort) == "wayland");
}

// sway, or another wlroots compositor speaking its IPC: the socket it names
// must answer. None where the session names no such socket, so the other
// Wayland desktops' probes get their turn.
std::optional<std::unique_ptr<Venstersysteem>> sway_sessie() {
    if (!heeft("SWAYSOCK")) return std::nullopt;
    if (auto s = SwayVensters::verbind(std::getenv("SWAYSOCK"))) return s;
    return std::make_unique<GeenVenstersysteem>(GeenVenstersysteem::Scherm::aanwezig, std::string(beperking_sway_stil));
}

}  // namespace

std::unique_ptr<Venstersysteem> kies_venstersysteem() {
    // In a Wayland session the X server is Xwayland, which sees only the X11
    // windows: taking it for the desktop would hide nothing of the rest. The
    // Wayland back ends see the X11 clients too.
    if (is_wayland()) {
        if (auto s = sway_sessie()) return std::move(*s);
        // KDE Plasma: KWin answers on the session bus and runs our script.
        if (auto kwin = kies_kwin()) return kwin;
        // GNOME Shell: the extension the program ships (org.gnome.Shell owned).
        if (auto gnome = kies_gnome()) return gnome;
        return std::make_unique<GeenVenstersysteem>(GeenVenstersysteem::Scherm::aanwezig, std::string(beperking_wayland));
    }
    if (heeft("DISPLAY"))
        if (auto x = X11Scherm::verbind()) return std::make_unique<X11Vensters>(std::move(x));
    return std::make_unique<GeenVenstersysteem>(GeenVenstersysteem::Scherm::afwezig, std::string(beperking_geen_scherm));
}

}  // namespace zindra::platform::linux_bureau
