// An update package: a gzip-compressed tar of the install folder (one
// top-level folder "zindra"). Unpacking refuses anything that could reach
// outside the folder it unpacks into: absolute paths, "..", links that climb
// or point elsewhere, hard links, device files and pipes, and a package past
// its limits is refused before anything is written. Installing unpacks into a
// folder of its own inside the install folder and swaps one link; a kill at
// any point leaves a startable install that herstel_installatie tidies.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "app/basis/installatie.hpp"

namespace zindra::app::bijwerken {

struct PakGrenzen {
    std::uint64_t maxBytes = 2ull << 30;  // all files together, unpacked
    std::uint64_t maxItems = 100000;
};

// Unpacks into `doel`, an existing folder. Entries are never followed through
// a link, and an entry may not be given twice.
std::expected<void, std::string> pak_uit(std::string_view pakket, const std::filesystem::path& doel,
                                         const PakGrenzen& grenzen = {});

struct InstallatieOpties {
    PakGrenzen grenzen{};
    // Called at each step, so a test can end the process right there.
    basis::NaStap na_stap;
};

// Installs the folder "zindra" of the package, which must hold <exe_naam> as
// an executable file and the mark <merk> as a plain file, as a new copy in the
// install folder `map` (app/basis/installatie.hpp) and makes it the copy in
// use. It first finishes or removes what an interrupted install left behind.
// A failure before the swap leaves the copy in use as it was.
std::expected<void, std::string> installeer_map(std::string_view pakket, const std::filesystem::path& map,
                                                std::string_view exe_naam, std::string_view merk,
                                                const InstallatieOpties& opties = {});

}  // namespace zindra::app::bijwerken
