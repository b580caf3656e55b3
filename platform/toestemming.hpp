// A browser's permission: whether the program may read and redirect its tabs,
// asking the user when allowed, and opening the page where it is granted.
#pragma once

#include <string_view>

#include "platform/browserdienst.hpp"
#include "platform/platform.hpp"

namespace zindra::platform {

std::string_view toestemming_woord(ToestemmingStand s);

ToestemmingStand lees_toestemming(Platform& p, std::string_view id);
// With Vragen::Mag the desktop may show its consent dialog; blocks until
// answered. A browser the program does not know needs none.
ToestemmingStand peil_toestemming(Platform& p, std::string_view id, Vragen vragen);
// A known browser that reads its tabs only after a restart now that the
// permission was given (`was_gegeven`: before the request).
bool moet_herstarten(Platform& p, std::string_view id, bool was_gegeven);
void open_url(Platform& p, std::string_view adres);

}  // namespace zindra::platform
