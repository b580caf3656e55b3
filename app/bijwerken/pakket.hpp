// An update package: a gzip-compressed tar of the application bundle (one
// top-level folder "<name>.app"). Unpacking refuses anything that could reach
// outside the folder it unpacks into: absolute paths, "..", links that climb
// or point elsewhere, hard links, device files and pipes. Installing unpacks
// beside the bundle and swaps the two by rename, so a failure at any point
// leaves the old bundle as it was.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace zindra::app {

struct PakGrenzen {
    std::uint64_t maxBytes = 2ull << 30;  // all files together, unpacked
    std::uint64_t maxItems = 100000;
};

// Unpacks into `doel`, an existing folder. Entries are never followed through
// a link, and an entry may not be given twice.
std::expected<void, std::string> pak_uit(std::string_view pakket, const std::filesystem::path& doel,
                                         const PakGrenzen& grenzen = {});

// Replaces `bundel` by the bundle in the package. The new bundle must hold
// Contents/MacOS/<exe_naam> as an executable file.
std::expected<void, std::string> installeer_bundel(std::string_view pakket, const std::filesystem::path& bundel,
                                                   std::string_view exe_naam, const PakGrenzen& grenzen = {});

}  // namespace zindra::app
