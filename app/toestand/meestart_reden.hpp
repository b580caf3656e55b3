// Why start at login must stay on: a lock that has to survive a restart, or a
// round that burns.
#pragma once

#include <optional>
#include <string_view>

#include "kern/staat.hpp"

namespace zindra::app::toestand {

// The first reason that holds, or none.
std::optional<std::string_view> meestart_reden(const kern::Staat& s, kern::Moment nu);

}  // namespace zindra::app::toestand
