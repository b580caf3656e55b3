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
#include <string>
#include <string_view>

namespace zindra::app::basis {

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

// An install unpacks into a work folder ".zindra.nieuw-XXXXXX" beside the
// install folder; where the file system cannot exchange two folders, the old
// folder is moved into it as "oud" before the new one takes its place.
inline constexpr std::string_view werkmap_oud = "oud";
// ".<name>.nieuw-" for the install folder `map`.
std::string werkmap_voorvoegsel(const std::filesystem::path& map);

// The install folder an executable belongs to: PREFIX/lib/zindra for
// PREFIX/lib/zindra/zindra, also when that copy sits in a work folder because
// a swap was cut short (PREFIX/lib/.zindra.nieuw-XXXXXX/{oud,zindra}/zindra).
std::optional<std::filesystem::path> installatiemap_van(const std::filesystem::path& exe);

// Completes what an install cut short and removes its leftovers. When `map`
// is missing and a work folder holds the old copy ("oud"), the new copy
// beside it takes the place (it was whole before the swap began), else the
// old one goes back. Then every work folder no running install holds is
// removed. True when `map` exists afterwards.
bool herstel_installatie(const std::filesystem::path& map);

}  // namespace zindra::app::basis
