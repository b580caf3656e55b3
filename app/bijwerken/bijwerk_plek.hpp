// Whether the running copy can update itself where it lies (see
// app/basis/installatie.hpp for the layout). Answered once per process by
// start-up, which keeps the answers with the application's properties.
#pragma once

#include <filesystem>
#include <string_view>

#include "app/basis/installatie.hpp"

namespace zindra::app::bijwerken {

// An update source, an install of its own, and not a copy on a disk image.
bool kan_bijwerken(std::string_view bronnen, const std::filesystem::path& exe, bool van_schijfkopie);

// The install folder and the folder that holds it are both writable by this
// user; false outside an install.
bool bundel_schrijfbaar(const std::filesystem::path& exe);

}  // namespace zindra::app::bijwerken
