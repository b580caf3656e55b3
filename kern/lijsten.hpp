// Three-way merge of lock lists: what one side removed since the agreed base
// stays removed, what either side added is kept.
#pragma once

#include <string>
#include <vector>

#include "kern/staat.hpp"

namespace zindra::kern {

// Applications compared by identifier only; kept remote entries keep their
// remote name, appended local ones their local name.
std::vector<AppRef> voeg_lijsten_samen(const std::vector<AppRef>& remote, const std::vector<AppRef>& basis,
                                       const std::vector<AppRef>& lokaal);

// The same for site rules, compared as whole texts.
std::vector<std::string> voeg_sites_samen(const std::vector<std::string>& remote, const std::vector<std::string>& basis,
                                          const std::vector<std::string>& lokaal);

}  // namespace zindra::kern
