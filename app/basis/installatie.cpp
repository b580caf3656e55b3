/*
 * Keeps an install folder in which versions can be switched. Each version is a whole copy under
 * versies/<id>, the link "huidig" names the one in use, and the names at the top lead through it,
 * so one rename turns all names already linked. neem_in_gebruik makes that switch and
 * ruim_installatie_op removes what is left over; both take an Installatieslot as proof of the
 * lock. herstel_installatie settles an install that was cut off, and the path functions lead from
 * a program's path to its folder.
 */
#include "app/basis/installatie.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace zindra::app::basis {

namespace fs = std::filesystem;

namespace {

using Fout = std::unexpected<std::string>;

std::string systeemfout(std::string_view wat, int e) { return std::string(wat) + ": " + std::strerror(e); }

// lstat does not follow links, so a link to a folder is not a folder here; is_bestand treats links
// the same way.
bool is_map(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_bestand(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> lees_link(const fs::path& p) {
    char buf[PATH_MAX];
    ssize_t n = ::readlink(p.c_str(), buf, sizeof buf);
    // readlink does not report truncation, so a result that fills the buffer counts as unreadable.
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof buf) return std::nullopt;
    return std::string(buf, static_cast<std::size_t>(n));
}

void synchroniseer_map(const fs::path& p) {
    if (Bestandsgreep fd(::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); fd) ::fsync(fd.fd());
}

std::string huidig_doel(std::string_view id) { return std::string(versies_naam) + "/" + std::string(id); }

std::string koppel_doel(const std::string& naam) { return std::string(huidig_naam) + "/" + naam; }

// The copy "huidig" leads to, when it is one: versies/<id> holding the program.
std::optional<std::string> huidige_kopie(const fs::path& map) {
    auto doel = lees_link(map / std::string(huidig_naam));
    std::string voor = std::string(versies_naam) + "/";
    if (!doel || !doel->starts_with(voor)) return std::nullopt;
    std::string id = doel->substr(voor.size());
    // "versies/1.2" gives "1.2", while "versies/../x" and "versies/a/b" give none: the id must be
    // one plain name directly under versies.
    if (id.empty() || id.starts_with('.') || id.find('/') != std::string::npos) return std::nullopt;
    if (!is_map(map / std::string(versies_naam) / id) ||
        !is_bestand(map / std::string(versies_naam) / id / std::string(installatie_naam)))
        return std::nullopt;
    return id;
}

// The names at the top of a copy, the program's first: whoever starts by the
// launcher meets either the old copy whole or the new one whole.
std::vector<std::string> namen_van(const fs::path& kopie) {
    std::vector<std::string> namen;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(kopie, ec)) {
        auto naam = e.path().filename().string();
        if (naam != installatie_merk && naam != installatie_naam) namen.push_back(naam);
    }
    std::sort(namen.begin(), namen.end());
    namen.insert(namen.begin(), std::string(installatie_naam));
    return namen;
}

// Puts a link `naam` -> `doel` in `map` by one rename over what stood there.
// errno on failure.
int vervang_door_link(const fs::path& map, const std::string& naam, const std::string& doel) {
    // For "lib" the link is first made as ".lib.nieuw" and then renamed, so the name itself is
    // never missing. A leftover from a broken-off run would make symlink fail with EEXIST, hence
    // the unlink.
    fs::path tijdelijk = map / ("." + naam + ".nieuw");
    ::unlink(tijdelijk.c_str());
    if (::symlink(doel.c_str(), tijdelijk.c_str()) != 0) return errno;
    if (::rename(tijdelijk.c_str(), (map / naam).c_str()) == 0) return 0;
    int e = errno;
    ::unlink(tijdelijk.c_str());
    return e;
}

// The name `naam` at the top leads through "huidig". A folder of an earlier
// flat install cannot be renamed over: it moves aside first.
std::expected<void, std::string> koppel(const fs::path& map, const std::string& naam, const NaStap& na_stap) {
    std::string doel = koppel_doel(naam);
    if (lees_link(map / naam) == doel) return {};
    int e = vervang_door_link(map, naam, doel);
    if (e == EISDIR || e == ENOTEMPTY || e == EEXIST) {
        // The fresh folder lies inside the same map, so moving aside is a plain rename. Until the
        // next link is made the name is absent. What was moved stays here until
        // ruim_installatie_op sweeps it as a name it does not know.
        std::string sjabloon = (map / ".weg-XXXXXX").string();
        if (!::mkdtemp(sjabloon.data())) return Fout(systeemfout("geen plek om " + naam + " opzij te zetten", errno));
        if (::rename((map / naam).c_str(), (fs::path(sjabloon) / naam).c_str()) != 0)
            return Fout(systeemfout(naam + " opzij zetten", errno));
        if (na_stap) na_stap(InstallatieStap::OpzijGezet);
        e = vervang_door_link(map, naam, doel);
    }
    if (e != 0) return Fout(systeemfout(naam + " naar de nieuwe versie leiden", e));
    if (na_stap) na_stap(InstallatieStap::Gekoppeld);
    return {};
}

// PREFIX for an install folder PREFIX/lib/zindra.
bool is_installatiemap(const fs::path& map) {
    return map.filename() == installatie_naam && map.parent_path().filename() == "lib";
}

}  // namespace

// Judges the path's text alone, without touching the disk. A flat install gives the same folder
// for map and copy; a versioned one gives lib/zindra and versies/<id>.
std::optional<Ligging> ligging_van(const fs::path& exe) {
    if (!exe.is_absolute() || exe.filename() != installatie_naam) return std::nullopt;
    auto kopie = exe.parent_path();
    if (is_installatiemap(kopie)) return Ligging{kopie, kopie};
    // PREFIX/lib/zindra/versies/<id>/zindra
    auto versies = kopie.parent_path();
    auto map = versies.parent_path();
    auto id = kopie.filename().string();
    if (id.empty() || id.starts_with('.') || versies.filename() != versies_naam || !is_installatiemap(map))
        return std::nullopt;
    return Ligging{map, kopie};
}

std::optional<fs::path> zoek_installatie(const fs::path& exe) {
    auto l = ligging_van(exe);
    if (!l || !is_bestand(l->map / std::string(installatie_merk))) return std::nullopt;
    return l->map;
}

// For an install layout the result carries no version id, so it stays valid when "huidig" turns.
// equivalent follows links: the name under bin is chosen only when it ends at the same file as the
// one in the folder.
fs::path stabiel_pad(const fs::path& exe) {
    auto l = ligging_van(exe);
    if (!l) return exe;
    fs::path programma = l->map / std::string(installatie_naam);
    fs::path starter = l->map.parent_path().parent_path() / "bin" / std::string(installatie_naam);
    std::error_code ec;
    if (fs::equivalent(starter, programma, ec) && !ec) return starter;
    return programma;
}

std::string werkmap_voorvoegsel(const fs::path& map) { return "." + map.filename().string() + ".nieuw-"; }

// Also answers for a program running from an install's work folder:
// lib/.zindra.nieuw-ab12cd/oud/zindra gives lib/zindra.
std::optional<fs::path> installatiemap_van(const fs::path& exe) {
    if (auto l = ligging_van(exe)) return l->map;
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

// The lock belongs to the open descriptor and ends when that closes, also when the process dies.
// LOCK_NB gives none at once when another holder has it.
std::optional<Installatieslot> Installatieslot::probeer(const fs::path& map) {
    Bestandsgreep fd(::open(map.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd || ::flock(fd.fd(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
    return Installatieslot(std::move(fd));
}

// "huidig" turns first and the top names follow. In a folder already versioned that first rename
// puts the new copy in use; coming from a flat one, the names turn one by one. An error in that
// later part returns with "huidig" already turned, and the next cleaning tries the links again.
std::expected<void, std::string> neem_in_gebruik(const fs::path& map, std::string_view id, const Installatieslot& slot,
                                                 const NaStap& na_stap) {
    fs::path kopie = map / std::string(versies_naam) / std::string(id);
    if (!is_bestand(kopie / std::string(installatie_naam))) return Fout("de nieuwe versie mist het programma");
    if (int e = vervang_door_link(map, std::string(huidig_naam), huidig_doel(id)); e != 0)
        return Fout(systeemfout("de nieuwe versie in gebruik nemen", e));
    synchroniseer_map(map);
    if (na_stap) na_stap(InstallatieStap::Gewisseld);
    for (const auto& naam : namen_van(kopie))
        if (auto r = koppel(map, naam, na_stap); !r) return r;
    synchroniseer_map(map);
    ruim_installatie_op(map, slot);
    return {};
}

void ruim_installatie_op(const fs::path& map, const Installatieslot& /*slot*/) {
    std::error_code ec;
    fs::path versies = map / std::string(versies_naam);
    auto id = huidige_kopie(map);
    if (!id) {
        // A flat folder (or a first install cut off before its swap): what a
        // new layout began is not in use yet.
        for (const auto& e : fs::directory_iterator(map, ec)) {
            auto naam = e.path().filename().string();
            if (naam == versies_naam || (naam.starts_with('.') && naam != installatie_merk)) fs::remove_all(e.path(), ec);
        }
        return;
    }
    fs::path merk = map / std::string(installatie_merk);
    // Without the mark zoek_installatie would no longer recognise the folder, so it is made again.
    if (!is_bestand(merk)) {
        Bestandsgreep fd(::open(merk.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
    }
    auto namen = namen_van(versies / *id);
    // Links are repaired before anything is deleted; a name that cannot be linked is still in
    // namen and so is kept.
    for (const auto& naam : namen) (void)koppel(map, naam, {});
    std::vector<fs::path> weg;
    for (const auto& e : fs::directory_iterator(map, ec)) {
        auto naam = e.path().filename().string();
        // Whatever is not listed here is deleted, so a new kind of file at the top must be added
        // to this test to survive.
        bool eigen = naam == installatie_merk || naam == versies_naam || naam == huidig_naam ||
                     std::find(namen.begin(), namen.end(), naam) != namen.end();
        if (!eigen) weg.push_back(e.path());
    }
    for (const auto& e : fs::directory_iterator(versies, ec))
        if (e.path().filename() != *id) weg.push_back(e.path());
    for (const auto& p : weg) fs::remove_all(p, ec);
    synchroniseer_map(map);
}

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
        // A missing map beside an old copy means the install stopped between moving the old one
        // out and the new one in. The new one is used only if it has the mark and is a real
        // folder; otherwise the old one goes back.
        if (!is_map(map) && is_map(oud)) {
            fs::path nieuw = werk / map.filename();
            bool nieuw_heel = is_map(nieuw) && is_bestand(nieuw / std::string(installatie_merk));
            if (::rename((nieuw_heel ? nieuw : oud).c_str(), map.c_str()) != 0) continue;  // keep both for a next try
            synchroniseer_map(ouder);
        }
        fs::remove_all(werk, ec);
    }
    if (!is_map(map)) return false;
    // When another process holds the lock the cleaning is skipped and the result is still true: it
    // only says that the folder exists.
    if (auto slot = Installatieslot::probeer(map)) ruim_installatie_op(map, *slot);
    return true;
}

}  // namespace zindra::app::basis
