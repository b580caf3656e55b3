// Reading the front tab's address of the frontmost browser, and sending that
// tab to another address: the checks every desktop shares, then the desktop's
// browser service. And the address rules the services share.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/apps.hpp"
#include "platform/browserdienst.hpp"
#include "platform/platform.hpp"

namespace zindra::platform {

AdresUitslag lees_adres(Platform& p, const LopendeApp& app);
// The plain web address behind what a Gecko address attribute shows.
std::optional<std::string> schoon_adres(std::string_view tekst);

std::expected<void, std::string> verleg_tabblad(Platform& p, const LopendeApp& app, std::string_view adres,
                                                std::string_view kort = {});
// Equal, or equal up to a "#" fragment and one trailing "/".
bool zelfde_adres(std::string_view a, std::string_view b);
// An http or https address with something after the scheme.
bool is_webadres(std::string_view tekst);

}  // namespace zindra::platform
