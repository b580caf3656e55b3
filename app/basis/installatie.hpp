// Where the running copy lies. The program owns one folder and replaces it as
// a whole:
//
//   PREFIX/lib/zindra/zindra                the executable
//   PREFIX/lib/zindra/.zindra-installatie   the mark: this folder is Zindra's own
//   PREFIX/bin/zindra                       the stable launcher, a link to the executable
//
// For a user PREFIX is ~/.local. A system package uses the same shape under
// /usr without the mark: the package manager owns those files. The watchdog
// needs this as much as the update does, so it stands on nothing else.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace zindra::app {

inline constexpr std::string_view installatie_naam = "zindra";
inline constexpr std::string_view installatie_merk = ".zindra-installatie";

// The folder that holds the executable, when it is an install the program
// owns: PREFIX/lib/zindra/zindra with the mark beside it (a plain file).
std::optional<std::filesystem::path> zoek_installatie(const std::filesystem::path& exe);

// The path to start the program by: the launcher PREFIX/bin/zindra when the
// executable lies at PREFIX/lib/zindra/zindra and the launcher leads to it,
// else the executable itself. It survives the swap of an update, which the
// executable's own path (the old files, moved away) does not.
std::filesystem::path stabiel_pad(const std::filesystem::path& exe);

}  // namespace zindra::app
