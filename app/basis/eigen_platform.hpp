// The platform this program runs on: the word it names itself by to the
// interface and to the group, and its own list of locked applications.
#pragma once

#include <string_view>
#include <vector>

#include "kern/staat.hpp"

namespace zindra::app::basis {

inline constexpr std::string_view eigen_platform = "linux";

inline std::vector<kern::AppRef>& eigen_apps(kern::Bureaublad& b) { return b.linux; }
inline const std::vector<kern::AppRef>& eigen_apps(const kern::Bureaublad& b) { return b.linux; }

}  // namespace zindra::app::basis
