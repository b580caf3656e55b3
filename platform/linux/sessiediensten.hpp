// This computer's desktop: the session's window system and the accessibility
// bus for the browsers, both reached through the desktop service, a small
// process of the program's own (bureaudienst.hpp) that probes the session
// once at its start; the accessibility switch for the permission, and GIO
// for installed applications, icons and addresses. Every service answers
// honestly when the session lacks it, and one line says what the lock
// cannot enforce here.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/dienstkanaal.hpp"
#include "platform/linux/tab_browsers.hpp"
#include "platform/linux/tabdienst.hpp"
#include "platform/linux/toegankelijkheid.hpp"
#include "platform/linux/venstersysteem.hpp"
#include "platform/linux/werkruimte.hpp"
#include "platform/platform.hpp"

// The Linux back end's namespace is `linuxos`, not `linux`: compilers
// predefine that word as a macro.
namespace zindra::platform::linuxos {

// The monotonic clock that stands still in suspend (CLOCK_MONOTONIC), and sleeping.
class LinuxTijd final : public Tijd {
public:
    std::chrono::nanoseconds monotoon() override;
    void slaap(std::chrono::milliseconds duur) override;
};

// The desktop service's executable, installed beside the program's.
inline constexpr std::string_view bureaudienst_naam = "zindra-bureaudienst";
// The one beside the running executable.
std::filesystem::path bureaudienst_programma();

// The services of this desktop session, owned together and built in order.
struct Sessiediensten {
    std::unique_ptr<Dienstkanaal> dienst;  // outlives the clients that forward to it
    std::unique_ptr<Venstersysteem> vensters;
    std::unique_ptr<Tabdienst> tabs;  // none without an accessibility bus
    SchakelaarVertrouwen vertrouwen;
    LinuxTijd tijd;
    std::unique_ptr<LinuxWerkruimte> werkruimte;
    std::unique_ptr<TabBrowsers> browsers;
    std::unique_ptr<Platform> platform;

    // Ends the desktop service; the services above answer without it from then on.
    void stop() {
        if (dienst) dienst->stop();
    }
};

// The desktop of this session: starts the desktop service (`dienst`, by
// default the one beside the running executable) and waits for its hello.
std::unique_ptr<Sessiediensten> maak_sessiediensten(Platform::Logger log = {}, std::filesystem::path dienst = {});

}  // namespace zindra::platform::linuxos
