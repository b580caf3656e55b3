#include "app/basis/installatie.hpp"

#include <sys/stat.h>

#include <string>
#include <system_error>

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

}  // namespace zindra::app
