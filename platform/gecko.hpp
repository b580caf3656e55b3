// Reading and redirecting the front tab of a Gecko browser through its
// accessibility tree.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "platform/apps.hpp"
#include "platform/events.hpp"
#include "platform/platform.hpp"

namespace zindra::platform {

AdresUitslag lees_gecko(Platform& p, const LopendeApp& app);
std::expected<void, std::string> verleg_gecko(Platform& p, const LopendeApp& app, std::string_view adres);

// A duration as "15ms", "1.5s", "250µs" or "0ns".
std::string duur_tekst(std::chrono::nanoseconds d);

}  // namespace zindra::platform
