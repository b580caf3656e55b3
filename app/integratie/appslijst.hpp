// The installed applications the user can pick for the lock, and their icons.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kern/json.hpp"
#include "platform/geinstalleerd.hpp"
#include "platform/platform.hpp"

namespace zindra::app::integratie {

struct AppRegel {
    std::string id;
    std::string naam;
    std::string pad;
    bool voorgesteld = false;
};

// An earlier version's bundle identifier, also never listed.
inline constexpr std::string_view vorige_app_id = "nl.zindra.mac";

// The lower-cased file name of the running executable, when known.
std::optional<std::string> eigen_naam();

std::optional<AppRegel> maak_app_regel(const platform::GeinstalleerdeApp& app, const std::optional<std::string>& eigen);
// The installed applications of this Linux desktop, from its desktop entries
// (ids are desktop-file ids, paths the entries' files), without the desktop's
// own plumbing and the program itself, in the same order as above.
std::vector<AppRegel> maak_desktop_appslijst(std::span<const std::string> exportmappen,
                                             const std::optional<std::string>& eigen);
// Drops the program's own and repeated identifiers, sorts by name, and marks
// the known distractions.
std::vector<AppRegel> sorteer_regels(std::vector<platform::GeinstalleerdeApp> apps, const std::optional<std::string>& eigen);
kern::Json appregels_json(const std::vector<AppRegel>& regels);

// "data:image/png;base64,..." of a 64 by 64 icon, or none.
std::optional<std::string> maak_app_icoon(platform::Platform& p, const std::string& pad);

}  // namespace zindra::app::integratie
