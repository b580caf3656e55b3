// What the application's command line asks of a person at a terminal:
// "--help" and "--version" are answered on standard output, before anything
// starts (no display is needed, and a running copy is not disturbed).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zindra::app::proces {

// The text to print and exit with status 0 for, when any argument after the
// program's path is "--help", "-h", "--version" or "-V" (help wins); none
// otherwise.
std::optional<std::string> hulp_of_versie(std::span<const std::string> args, std::string_view versie);

}  // namespace zindra::app::proces
