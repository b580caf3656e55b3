// A browser's permission: whether the program may read and redirect its tabs,
// asking the user when allowed, and the settings pane where it is granted.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.hpp"

namespace zindra::platform {

enum class ToestemmingStand : std::uint8_t { Gegeven = 0, Geweigerd = 1, NogNietGevraagd = 2, NietActief = 3, NietNodig = 4 };

std::string_view toestemming_woord(ToestemmingStand s);

ToestemmingStand lees_toestemming(Platform& p, std::string_view id);
// With `vragen` the system may show its consent dialog; blocks until answered.
ToestemmingStand peil_toestemming(Platform& p, std::string_view id, bool vragen);
ToestemmingStand vraag_automatisering(Platform& p, std::int32_t pid);
void open_url(Platform& p, std::string_view adres);

inline constexpr std::string_view adres_toegankelijkheid =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
inline constexpr std::string_view adres_automatisering =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Automation";

}  // namespace zindra::platform
