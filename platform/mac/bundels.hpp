// Application bundles on disk: reading one, and listing the application
// bundles of a folder.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geinstalleerd.hpp"

namespace zindra::platform::mac {

struct BundelGegevens {
    std::string id;
    std::string naam;
    bool achtergrond = false;
};

// The system's own applications that may be listed.
std::span<const std::string_view> systeem_apps();

std::optional<BundelGegevens> lees_bundel(const std::string& pad);
// Whether a folder's own folders are searched too (one level).
enum class Mapdiepte : std::uint8_t { AlleenDeze, MetSubmappen };

// Appends the application bundles of `map` (and of its folders, one level).
void doorzoek_map(const std::string& map, Mapdiepte diepte, std::optional<std::span<const std::string_view>> toegestaan,
                  std::vector<GeinstalleerdeApp>& uit);

}  // namespace zindra::platform::mac
