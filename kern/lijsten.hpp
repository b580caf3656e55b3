// The lock lists: taking entries off and putting them on as the user does,
// and the three-way merge of the sync (what one side removed since the agreed
// base stays removed, what either side added is kept).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kern/staat.hpp"

namespace zindra::kern {

// A lock list holds at most this many entries: far beyond real use, and small
// enough that the data file stays quick to write on every change.
inline constexpr std::size_t max_lijst_lengte = 2000;

// Bundle identifiers compare with A-Z folded to a-z and nothing else folded.
bool zelfde_app_id(std::string_view a, std::string_view b);
void haal_app_weg(std::vector<AppRef>& lijst, std::string_view id);
// Adds an application not yet on the list; false (and no change) when it is
// new and the list is full.
bool voeg_app_toe(std::vector<AppRef>& lijst, AppRef app);
void haal_sites_weg(std::vector<std::string>& lijst, const std::vector<std::string>& weg);
// Adds the rules not yet on the list, in their order; false (and no change)
// when the new ones do not fit.
bool voeg_sites_toe(std::vector<std::string>& lijst, const std::vector<std::string>& regels);

// Applications compared by identifier only; kept remote entries keep their
// remote name, appended local ones their local name.
std::vector<AppRef> voeg_lijsten_samen(const std::vector<AppRef>& remote, const std::vector<AppRef>& basis,
                                       const std::vector<AppRef>& lokaal);

// The same for site rules, compared as whole texts.
std::vector<std::string> voeg_sites_samen(const std::vector<std::string>& remote, const std::vector<std::string>& basis,
                                          const std::vector<std::string>& lokaal);

}  // namespace zindra::kern
