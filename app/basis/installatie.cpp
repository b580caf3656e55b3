#include "app/basis/installatie.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <vector>

#include "app/basis/bestandsgreep.hpp"

namespace zindra::app::basis {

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

std::string werkmap_voorvoegsel(const fs::path& map) { return "." + map.filename().string() + ".nieuw-"; }

std::optional<fs::path> installatiemap_van(const fs::path& exe) {
    if (voorvoegsel(exe)) return exe.parent_path();
    // PREFIX/lib/.zindra.nieuw-XXXXXX/{oud,zindra}/zindra
    auto kopie = exe.parent_path();
    auto werk = kopie.parent_path();
    auto lib = werk.parent_path();
    std::string voor = "." + std::string(installatie_naam) + ".nieuw-";
    if (!exe.is_absolute() || exe.filename() != installatie_naam || lib.filename() != "lib" ||
        !werk.filename().string().starts_with(voor) ||
        (kopie.filename() != werkmap_oud && kopie.filename() != installatie_naam))
        return std::nullopt;
    return lib / std::string(installatie_naam);
}

namespace {

bool is_map(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void synchroniseer_map(const fs::path& p) {
    if (Bestandsgreep fd(::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); fd) ::fsync(fd.fd());
}

}  // namespace

bool herstel_installatie(const fs::path& map) {
    fs::path ouder = map.parent_path();
    std::string voor = werkmap_voorvoegsel(map);
    std::error_code ec;
    std::vector<fs::path> werkmappen;
    for (const auto& e : fs::directory_iterator(ouder, ec))
        if (e.path().filename().string().starts_with(voor) && is_map(e.path())) werkmappen.push_back(e.path());
    for (const auto& werk : werkmappen) {
        // A running install holds its folder locked; a killed one no longer does.
        Bestandsgreep slot(::open(werk.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!slot || ::flock(slot.fd(), LOCK_EX | LOCK_NB) != 0) continue;
        fs::path oud = werk / std::string(werkmap_oud);
        if (!is_map(map) && is_map(oud)) {
            fs::path nieuw = werk / map.filename();
            struct stat st {};
            bool nieuw_heel = is_map(nieuw) && ::lstat((nieuw / std::string(installatie_merk)).c_str(), &st) == 0 &&
                              S_ISREG(st.st_mode);
            if (::rename((nieuw_heel ? nieuw : oud).c_str(), map.c_str()) != 0) continue;  // keep both for a next try
            synchroniseer_map(ouder);
        }
        fs::remove_all(werk, ec);
    }
    return is_map(map);
}

}  // namespace zindra::app::basis
