// Where the running copy lies, as far as updating itself goes: inside an
// application bundle ("<name>.app/Contents/MacOS/<executable>"), and whether
// this user may replace that bundle. Answered once per process by start-up,
// which keeps the answers with the application's properties.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace zindra::app {

// The bundle that holds the executable: its folder is "MacOS", the parent
// "Contents", and the grandparent's name ends in ".app". None otherwise.
std::optional<std::filesystem::path> zoek_app_bundel(const std::filesystem::path& exe);

// An update source, an executable inside a bundle, and not a copy on a disk
// image or a moved copy.
bool kan_bijwerken(std::string_view bronnen, const std::filesystem::path& exe, bool van_schijfkopie);

// The bundle and the folder that holds it are both writable by this user;
// false outside a bundle.
bool bundel_schrijfbaar(const std::filesystem::path& exe);

}  // namespace zindra::app
