// Reading and redirecting the front tab of a Gecko browser through its
// accessibility tree.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "platform/apps.hpp"
#include "platform/mac/events.hpp"
#include "platform/mac/macbureaublad.hpp"

namespace zindra::platform::mac {

AdresUitslag lees_gecko(Macbureaublad& p, const LopendeApp& app);
std::expected<void, std::string> verleg_gecko(Macbureaublad& p, const LopendeApp& app, std::string_view adres);

// A duration as "15ms", "1.5s", "250µs" or "0ns".
std::string duur_tekst(std::chrono::nanoseconds d);

}  // namespace zindra::platform::mac
