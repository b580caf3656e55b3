// Installed applications: reading a bundle, finding a known browser's
// installed copy, and listing the application bundles of a folder.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/apps.hpp"
#include "platform/platform.hpp"

namespace zindra::platform {

struct BundelGegevens {
    std::string id;
    std::string naam;
    bool achtergrond = false;
};

struct AppBundel {
    std::string id;
    std::string naam;
    std::string pad;
    bool operator==(const AppBundel&) const = default;
};

struct GeinstalleerdeBrowser {
    std::string id;
    std::string naam;
    bool ondersteund = false;
    bool actief = false;
    BrowserSoort soort = BrowserSoort::Chromium;
};

std::span<const std::string_view> systeem_apps();

std::optional<BundelGegevens> lees_bundel(const std::string& pad);
// Invisible and control characters dropped, white space trimmed; none when empty.
std::optional<std::string> schone_naam(std::string_view tekst);
std::optional<GeinstalleerdeBrowser> vind_app(Platform& p, std::vector<std::string>& gezien, const BekendeBrowser& rij);
// Appends the application bundles of `map` (and with `dieper`, of its folders).
void doorzoek_map(const std::string& map, bool dieper, std::optional<std::span<const std::string_view>> toegestaan,
                  std::vector<AppBundel>& uit);

}  // namespace zindra::platform
