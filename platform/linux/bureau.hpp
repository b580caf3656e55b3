// This computer's desktop: the session's window-system back end, chosen once
// at start by what the session offers (kies_venstersysteem, the one place
// that probes), the accessibility bus for the browsers and the permission,
// and GIO for installed applications, icons and addresses. Every service
// answers honestly when the session lacks it, and one line says what the
// lock cannot enforce here.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/linux/atspi_tabs.hpp"
#include "platform/linux/tab_browsers.hpp"
#include "platform/linux/venstersysteem.hpp"
#include "platform/linux/werkruimte.hpp"
#include "platform/platform.hpp"

namespace zindra::platform::linux_bureau {

// The monotonic clock that stands still in suspend (CLOCK_MONOTONIC), and sleeping.
class LinuxTijd final : public Tijd {
public:
    std::chrono::nanoseconds monotoon() override;
    void slaap(std::chrono::milliseconds duur) override;
};

// The window-system back end this session offers: X11 with or without a
// window manager; where none of ours reaches the display (a Wayland session,
// no display at all), the stand-in that hides nothing and says why.
std::unique_ptr<Venstersysteem> kies_venstersysteem();

// The services of one desktop, owned together and built in order.
struct LinuxBureau {
    std::unique_ptr<Venstersysteem> vensters;
    std::unique_ptr<AtspiTabs> tabs;  // none without an accessibility bus
    SchakelaarVertrouwen vertrouwen;
    LinuxTijd tijd;
    std::unique_ptr<LinuxWerkruimte> werkruimte;
    std::unique_ptr<TabBrowsers> browsers;
    std::unique_ptr<Platform> platform;
};

// The desktop of this session; probes it now.
std::unique_ptr<LinuxBureau> maak_bureau(Platform::Logger log = {});

}  // namespace zindra::platform::linux_bureau

namespace zindra::platform {

// This computer's desktop, made on first use. `log` is taken from the first call only.
Platform& systeem_platform(Platform::Logger log = {});

}  // namespace zindra::platform
