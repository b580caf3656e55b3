/*
 * Answers both questions from the executable's path, through the install folder that
 * zoek_installatie finds for it.
 */
#include "app/bijwerken/bijwerk_plek.hpp"

#include <unistd.h>

#include "app/basis/installatie.hpp"
#include "app/bijwerken/bijwerk_bronnen.hpp"

namespace zindra::app::bijwerken {

namespace fs = std::filesystem;

bool kan_bijwerken(std::string_view bronnen, const fs::path& exe, bool van_schijfkopie) {
    std::string_view rest = bronnen;
    return volgende_bron(rest).has_value() && basis::zoek_installatie(exe).has_value() && !van_schijfkopie;
}

bool bundel_schrijfbaar(const fs::path& exe) {
    auto map = basis::zoek_installatie(exe);
    if (!map) return false;
    // The parent counts too, because replacing or renaming a folder changes the entry in the
    // folder above it.
    return ::access(map->c_str(), W_OK) == 0 && ::access(map->parent_path().c_str(), W_OK) == 0;
}

}  // namespace zindra::app::bijwerken
