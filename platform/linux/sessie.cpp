#include "platform/linux/sessie.hpp"

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/linux/geen.hpp"
#include "platform/linux/gnome/gnome_vensters.hpp"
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

}  // namespace

std::unique_ptr<Venstersysteem> kies_venstersysteem() {
    // In a Wayland session the X server is Xwayland, which sees only the X11
    // windows: taking it for the desktop would hide nothing of the rest.
    if (is_wayland()) {
        // GNOME Shell: the extension the program ships (org.gnome.Shell owned).
        if (auto gnome = kies_gnome()) return gnome;
        return std::make_unique<GeenVenstersysteem>(true, std::string(beperking_wayland));
    }
    if (heeft("DISPLAY"))
        if (auto x = X11Scherm::verbind()) return std::make_unique<X11Vensters>(std::move(x));
    return std::make_unique<GeenVenstersysteem>(false, std::string(beperking_geen_scherm));
}

}  // namespace zindra::platform::linux_bureau
