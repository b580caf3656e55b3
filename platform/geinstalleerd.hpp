// Installed applications as the program lists them, and finding a known
// browser's installed copy.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/apps.hpp"
#include "platform/browserdienst.hpp"
#include "platform/platform.hpp"

namespace zindra::platform {

// One installed application: its id, display name and where it is installed
// (a desktop entry, or a bundle).
struct GeinstalleerdeApp {
    std::string id;
    std::string naam;
    std::string pad;
    bool operator==(const GeinstalleerdeApp&) const = default;
};

// Invisible and control characters dropped, white space trimmed; none when empty.
std::optional<std::string> schone_naam(std::string_view tekst);
// The installed copy of a known browser, once per id under ASCII case folding:
// `gezien` holds the ids found so far.
std::optional<GeinstalleerdeBrowser> vind_app(Platform& p, std::vector<std::string>& gezien, const BekendeBrowser& rij);

}  // namespace zindra::platform
