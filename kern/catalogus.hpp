// The built-in catalogue of well-known distracting sites, in the order the
// interface shows them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kern/json.hpp"

namespace zindra::kern {

enum class SiteGroep : std::uint8_t { Sociaal = 0, Video = 1, Nieuws = 2, Winkelen = 3, Spel = 4 };

struct CatalogusSite {
    std::string_view naam;
    std::vector<std::string_view> domeinen;  // site rules
    SiteGroep groep;
};

const char* groep_woord(SiteGroep g);

const std::vector<CatalogusSite>& site_catalogus();

// The catalogue name of the first entry holding exactly this rule, else the rule.
std::string site_naam(std::string_view regel);

// [{"naam", "domeinen", "groep"}, ...] in catalogue order.
Json catalogus_json();

}  // namespace zindra::kern
