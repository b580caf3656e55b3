#include "app/bijwerken/bijwerk_plek.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "app/bijwerken/bijwerk_bronnen.hpp"

namespace zindra::app {

namespace fs = std::filesystem;

namespace {

// PREFIX for PREFIX/lib/zindra/zindra.
std::optional<fs::path> voorvoegsel(const fs::path& exe) {
    auto map = exe.parent_path();
    auto lib = map.parent_path();
    if (exe.filename() != installatie_naam || map.filename() != installatie_naam || lib.filename() != "lib")
        return std::nullopt;
    if (!exe.is_absolute()) return std::nullopt;
    return lib.parent_path();
}

}  // namespace

std::optional<fs::path> zoek_installatie(const fs::path& exe) {
    if (!voorvoegsel(exe)) return std::nullopt;
    auto map = exe.parent_path();
    struct stat st {};
    if (::lstat((map / installatie_merk).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return map;
}

fs::path stabiel_pad(const fs::path& exe) {
    auto prefix = voorvoegsel(exe);
    if (!prefix) return exe;
    fs::path starter = *prefix / "bin" / std::string(installatie_naam);
    std::error_code a, b;
    if (fs::equivalent(starter, exe, a) && !a && !b) return starter;
    return exe;
}

bool kan_bijwerken(std::string_view bronnen, const fs::path& exe, bool van_schijfkopie) {
    std::string_view rest = bronnen;
    return volgende_bron(rest).has_value() && zoek_installatie(exe).has_value() && !van_schijfkopie;
}

bool bundel_schrijfbaar(const fs::path& exe) {
    auto map = zoek_installatie(exe);
    if (!map) return false;
    return ::access(map->c_str(), W_OK) == 0 && ::access(map->parent_path().c_str(), W_OK) == 0;
}

}  // namespace zindra::app
