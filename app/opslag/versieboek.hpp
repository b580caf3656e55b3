// What start-up learns from the data file about the versions: the version
// that ran before this one, and an update that was under way and did not
// change the running version.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/opslag/bestand.hpp"

namespace zindra::app::opslag {

struct Opstartnotities {
    std::optional<std::string> vorige_versie;    // a different version ran before
    std::optional<std::string> mislukte_update;  // an update was under way and this version still runs
    bool onderweg_toon = false;                  // the update under way asked to show the window afterwards
    bool hersteld = false;                       // the data file came back from its backup
    std::string download_adres;                  // where the user can fetch the program
};

// Records the running version in the preferences and takes the update under
// way out of them.
Opstartnotities boek_versie(Voorkeuren& v, std::string_view app_versie);

// The in-app messages that tell the user, a few seconds after start-up, what
// happened before it: an update done, an update that failed, a repaired file.
struct Opstartbericht {
    std::string tekst;
    std::string stijl;
    bool operator==(const Opstartbericht&) const = default;
};
std::vector<Opstartbericht> opstartberichten(const Opstartnotities& n, std::string_view app_versie,
                                             std::string_view download_adres);

}  // namespace zindra::app::opslag
