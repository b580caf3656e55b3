// The lock page's document and its font, built into the executable exactly as
// they are served (from lock-page/).
#pragma once

#include <string_view>

namespace zindra::app::slot {

// UTF-8 HTML holding the placeholder "__GEHEIM__" where the token goes.
std::string_view slotpagina_document();
// WOFF2: Nunito, Latin range, variable weight.
std::string_view nunito_lettertype();

}  // namespace zindra::app::slot
