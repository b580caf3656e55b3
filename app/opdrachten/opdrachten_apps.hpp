// The command bodies for installed applications, browsers and permissions.
#pragma once

#include <string>
#include <vector>

#include "app/opdrachten/opdrachten.hpp"
#include "platform/platform.hpp"
#include "platform/apps.hpp"
#include "platform/toestemming.hpp"

namespace zindra::app::opdrachten {

// One browser as the settings see it. A row whose fields nobody fills in reads as an unsupported,
// inactive Chromium browser that needs no permission, so whoever builds the list must set
// toestemming wherever permission matters.
struct BrowserRegel {
    std::string id;
    std::string naam;
    platform::BrowserSoort soort = platform::BrowserSoort::Chromium;
    bool ondersteund = false;
    bool actief = false;
    platform::ToestemmingStand toestemming = platform::ToestemmingStand::NietNodig;
};

std::vector<BrowserRegel> maak_browserlijst(platform::Platform& p);
kern::Json browserregels_json(const std::vector<BrowserRegel>& regels);

namespace lichaam {
// Bodies that take an Antwoordgreep return nothing and answer through that handle, which may
// happen after they return; the ones that return Uitslag are done when they return.
void apps_lijst(const Opdrachtomgeving&, const Argumenten&, Antwoordgreep);
void app_icoon(const Opdrachtomgeving&, const Argumenten&, Antwoordgreep);
void browsers(const Opdrachtomgeving&, const Argumenten&, Antwoordgreep);
Uitslag toestemming(const Opdrachtomgeving&, const Argumenten&);
void vraag_toestemming(const Opdrachtomgeving&, const Argumenten&, Antwoordgreep);
Uitslag open_toestemmingen(const Opdrachtomgeving&, const Argumenten&);
}  // namespace lichaam

}  // namespace zindra::app::opdrachten
