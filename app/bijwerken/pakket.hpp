// An update package: a gzip-compressed tar of the install folder (one
// top-level folder "zindra"). Unpacking refuses anything that could reach
// outside the folder it unpacks into: absolute paths, "..", links that climb
// or point elsewhere, hard links, device files and pipes, and a package past
// its limits is refused before anything is written. Installing unpacks beside
// the install folder and swaps the two by rename; a failure leaves the old
// folder as it was, and a kill at any point leaves what herstel_installatie
// completes.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zindra::app::bijwerken {

struct PakGrenzen {
    std::uint64_t maxBytes = 2ull << 30;  // all files together, unpacked
    std::uint64_t maxItems = 100000;
};

// Unpacks into `doel`, an existing folder. Entries are never followed through
// a link, and an entry may not be given twice.
std::expected<void, std::string> pak_uit(std::string_view pakket, const std::filesystem::path& doel,
                                         const PakGrenzen& grenzen = {});

enum class Wissel : std::uint8_t {
    ruilen,        // one atomic exchange, two renames where the file system has none
    twee_stappen,  // always two renames, as on a file system without exchange
};

// The moments between an install's steps.
enum class InstallatieStap : std::uint8_t { uitgepakt, oud_opzij, gewisseld };

struct InstallatieOpties {
    PakGrenzen grenzen{};
    Wissel wissel = Wissel::ruilen;
    // Called at each step, so a test can end the process right there.
    std::function<void(InstallatieStap)> na_stap;
};

// Replaces the folder `map` by the folder of the same name in the package,
// which must hold <exe_naam> as an executable file and the mark <merk> as a
// plain file. It first repairs what an interrupted install left behind
// (herstel_installatie), unpacks into a work folder beside `map` and swaps.
std::expected<void, std::string> installeer_map(std::string_view pakket, const std::filesystem::path& map,
                                                std::string_view exe_naam, std::string_view merk,
                                                const InstallatieOpties& opties = {});

}  // namespace zindra::app::bijwerken
