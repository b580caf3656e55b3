/*
 * Picks the window system for the session, then builds the desktop services on top of it and ties
 * them into one Platform. Each service borrows references or raw pointers to those made before it,
 * so the build order in maak_bureau matters. systeem_platform keeps the finished desktop in a
 * static and hands out its Platform.
 */
#include "platform/linux/bureau.hpp"

#include <cstdlib>
#include <ctime>
#include <string_view>
#include <thread>

#include "platform/linux/geen.hpp"
#include "platform/linux/x11/x11_vensters.hpp"

namespace zindra::platform::linux_bureau {

namespace {

// A variable that is set but empty counts as absent.
bool heeft(const char* naam) {
    const char* w = std::getenv(naam);
    return w && *w;
}

// Either sign is enough: XDG_SESSION_TYPE=wayland decides it even when WAYLAND_DISPLAY is unset.
bool is_wayland() {
    const char* soort = std::getenv("XDG_SESSION_TYPE");
    return heeft("WAYLAND_DISPLAY") || (soort && std::string_view(soort) == "wayland");
}

}  // namespace

std::chrono::nanoseconds LinuxTijd::monotoon() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

void LinuxTijd::slaap(std::chrono::milliseconds duur) { std::this_thread::sleep_for(duur); }

std::unique_ptr<Venstersysteem> kies_venstersysteem() {
    // In a Wayland session the X server is Xwayland, which sees only the X11
    // windows: taking it for the desktop would hide nothing of the rest.
    if (is_wayland()) return std::make_unique<GeenVenstersysteem>(true, std::string(beperking_wayland));
    if (heeft("DISPLAY"))
        if (auto x = X11Scherm::verbind()) return std::make_unique<X11Vensters>(std::move(x));
    return std::make_unique<GeenVenstersysteem>(false, std::string(beperking_geen_scherm));
}

std::unique_ptr<LinuxBureau> maak_bureau(Platform::Logger log) {
    auto b = std::make_unique<LinuxBureau>();
    b->vensters = kies_venstersysteem();
    if (b->vensters->heeft_scherm()) b->tabs = AtspiTabs::maak(b->vensters->bus_kan_typen());
    // Asks without switching anything on, so that laatst() normally has an answer before beperking
    // first reads it.
    b->vertrouwen.vertrouwd(false);
    b->werkruimte = std::make_unique<LinuxWerkruimte>(*b->vensters, b->tabs.get());
    b->browsers = std::make_unique<TabBrowsers>(b->tabs.get(), *b->werkruimte, b->vertrouwen, b->tijd);
    b->platform = std::make_unique<Platform>(*b->werkruimte, b->vertrouwen, *b->browsers, b->tijd, std::move(log));
    b->platform->log(LogNiveau::Info, "zindra_platform::bureau",
                     "vensters: " + std::string(b->vensters->naam()) +
                         (b->tabs ? ", toegankelijkheidsbus aanwezig" : ", geen toegankelijkheidsbus"));
    // Evaluated at each call, first reason wins: window system, missing bus, switch off. An
    // unknown switch (-1) reports nothing. The raw pointers stay valid because the LinuxBureau
    // owns both targets and destroys platform before them.
    b->platform->beperking = [v = b->vensters.get(), t = &b->vertrouwen,
                              bus = b->tabs != nullptr]() -> std::optional<std::string> {
        if (auto r = v->beperking()) return r;
        if (!bus) return std::string(beperking_geen_bus);
        if (t->laatst() == 0) return std::string(beperking_toegankelijkheid_uit);
        return std::nullopt;
    };
    return b;
}

}  // namespace zindra::platform::linux_bureau

namespace zindra::platform {

Platform& systeem_platform(Platform::Logger log) {
    static auto bureau = linux_bureau::maak_bureau(std::move(log));
    return *bureau->platform;
}

}  // namespace zindra::platform
