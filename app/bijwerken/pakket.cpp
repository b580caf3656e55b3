#include "app/bijwerken/pakket.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <set>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/basis/bestandsgreep.hpp"
#include "app/basis/hernoem.hpp"
#include "app/basis/installatie.hpp"
#include "app/basis/schrijf.hpp"

namespace zindra::app::bijwerken {

namespace fs = std::filesystem;

namespace {

using Fout = std::unexpected<std::string>;

std::string systeemfout(std::string_view wat, int e) { return std::string(wat) + ": " + std::strerror(e); }

// The entry's path as plain components: no absolute path, no "..", no empty
// name. "." components and a leading "./" fall away.
std::expected<std::vector<std::string>, std::string> delen_van(std::string_view pad) {
    if (pad.starts_with('/')) return Fout("pakket bevat een absoluut pad");
    std::vector<std::string> uit;
    while (!pad.empty()) {
        auto s = pad.find('/');
        std::string_view d = pad.substr(0, s);
        pad = s == std::string_view::npos ? std::string_view{} : pad.substr(s + 1);
        if (d.empty() || d == ".") continue;
        if (d == "..") return Fout("pakket bevat een pad met ..");
        uit.emplace_back(d);
    }
    return uit;
}

// A link may only point down into the tree: relative, and without "..".
bool veilig_doel(std::string_view doel) {
    if (doel.empty() || doel.starts_with('/')) return false;
    auto d = delen_van(doel);
    return d && !d->empty();
}

// Opens (making when missing) each folder of `delen` below `wortel`, never
// through a link.
std::expected<basis::Bestandsgreep, std::string> open_map(int wortel, const std::vector<std::string>& delen, std::size_t aantal) {
    basis::Bestandsgreep huidig(::fcntl(wortel, F_DUPFD_CLOEXEC, 0));
    if (!huidig) return Fout(systeemfout("map openen", errno));
    for (std::size_t i = 0; i < aantal; ++i) {
        const char* naam = delen[i].c_str();
        if (::mkdirat(huidig.fd(), naam, 0755) != 0 && errno != EEXIST) return Fout(systeemfout("map maken", errno));
        int fd = ::openat(huidig.fd(), naam, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return Fout(systeemfout("pakket gaat door iets dat geen map is", errno));
        huidig = basis::Bestandsgreep(fd);
    }
    return huidig;
}

// Reading the archive: libarchive, limited to tar (ustar, PAX, GNU) in gzip.
// It does the formats' subtle parts (extended headers, long names, checksums);
// what lands on disk is written here, relative to the target folder's
// descriptor, because libarchive's own writer works from the process's working
// folder, which a threaded program cannot move.
struct Archief {
    archive* a = archive_read_new();
    ~Archief() { archive_read_free(a); }
    Archief() = default;
    Archief(const Archief&) = delete;
    Archief& operator=(const Archief&) = delete;
    std::string fout(std::string_view wat) const {
        const char* t = archive_error_string(a);
        return std::string(wat) + (t ? std::string(": ") + t : std::string());
    }
    // Reads `pakket` (kept by the caller) as a gzip-compressed tar.
    std::expected<void, std::string> open(std::string_view pakket) {
        if (!a) return Fout("geen geheugen voor het pakket");
        archive_read_support_filter_gzip(a);
        archive_read_support_format_tar(a);
        if (archive_read_open_memory(a, pakket.data(), pakket.size()) != ARCHIVE_OK)
            return Fout(fout("pakket is geen geldige gzip-tar"));
        return {};
    }
};

std::expected<void, std::string> schrijf_bestand(Archief& ar, int map, const std::string& naam, std::uint64_t grootte,
                                                 mode_t modus) {
    basis::Bestandsgreep fd(::openat(map, naam.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modus));
    if (!fd) return Fout(systeemfout("bestand maken", errno));
    std::array<char, 64 * 1024> buf;
    std::uint64_t geschreven = 0;
    std::expected<void, std::string> uit;
    for (;;) {
        la_ssize_t n = archive_read_data(ar.a, buf.data(), buf.size());
        if (n == 0) break;
        if (n < 0) {
            uit = Fout(ar.fout("pakket is beschadigd"));
            break;
        }
        geschreven += static_cast<std::uint64_t>(n);
        // The header's size is what the limits counted; more is a lie.
        if (geschreven > grootte) {
            uit = Fout("pakket bevat meer dan het aankondigt");
            break;
        }
        if (!basis::schrijf_alles(fd.fd(), std::string_view(buf.data(), static_cast<std::size_t>(n)))) {
            uit = Fout(systeemfout("schrijven", errno));
            break;
        }
    }
    // fchmod: the process's umask must not take the executable bit away.
    if (uit && (::fchmod(fd.fd(), modus) != 0 || ::fsync(fd.fd()) != 0)) uit = Fout(systeemfout("schrijven", errno));
    return uit;
}

// What the package would put on disk, from its headers alone: the data is
// skipped, so a package past the limits is refused before anything is written.
std::expected<void, std::string> tel_pakket(std::string_view pakket, const PakGrenzen& grenzen) {
    Archief ar;
    if (auto r = ar.open(pakket); !r) return r;
    std::uint64_t bytes = 0, items = 0;
    for (;;) {
        archive_entry* e = nullptr;
        int r = archive_read_next_header(ar.a, &e);
        if (r == ARCHIVE_EOF) return {};
        if (r != ARCHIVE_OK) return Fout(ar.fout("pakket heeft een beschadigde kop"));
        if (++items > grenzen.maxItems) return Fout("pakket bevat te veel bestanden");
        la_int64_t grootte = archive_entry_size(e);
        if (grootte < 0) return Fout("pakket heeft een onleesbare kop");
        if (archive_entry_filetype(e) != AE_IFREG) continue;
        bytes += static_cast<std::uint64_t>(grootte);
        if (bytes > grenzen.maxBytes) return Fout("pakket is uitgepakt te groot");
    }
}

}  // namespace

std::expected<void, std::string> pak_uit(std::string_view pakket, const fs::path& doel, const PakGrenzen& grenzen) {
    if (auto r = tel_pakket(pakket, grenzen); !r) return r;
    basis::Bestandsgreep wortel(::open(doel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!wortel) return Fout(systeemfout("doelmap openen", errno));
    Archief ar;
    if (auto r = ar.open(pakket); !r) return r;
    std::uint64_t bytes = 0, items = 0;
    std::set<std::string> gezien;
    for (;;) {
        archive_entry* e = nullptr;
        int r = archive_read_next_header(ar.a, &e);
        if (r == ARCHIVE_EOF) break;
        // Warnings too: a package is made by our own release script, never half-readable.
        if (r != ARCHIVE_OK) return Fout(ar.fout("pakket heeft een beschadigde kop"));
        if (archive_filter_code(ar.a, 0) != ARCHIVE_FILTER_GZIP) return Fout("pakket is geen gzip");
        const char* pad_c = archive_entry_pathname(e);
        if (!pad_c) return Fout("pakket bevat een naamloos bestand");
        std::string naam = pad_c;
        mode_t soort = archive_entry_filetype(e);
        if (archive_entry_hardlink(e)) return Fout("pakket bevat een harde link");
        la_int64_t grootte_s = archive_entry_size(e);
        if (grootte_s < 0) return Fout("pakket heeft een onleesbare kop");
        auto grootte = static_cast<std::uint64_t>(grootte_s);

        if (++items > grenzen.maxItems) return Fout("pakket bevat te veel bestanden");
        auto delen = delen_van(naam);
        if (!delen) return Fout(delen.error());
        if (delen->empty()) {  // the archive's own root, "./"
            if (soort != AE_IFDIR) return Fout("pakket bevat een naamloos bestand");
            continue;
        }
        std::string sleutel;
        for (const auto& d : *delen) sleutel += "/" + d;
        if (!gezien.insert(sleutel).second) return Fout("pakket bevat " + sleutel + " twee keer");

        auto map = open_map(wortel.fd(), *delen, delen->size() - 1);
        if (!map) return Fout(map.error());
        const std::string& laatste = delen->back();
        switch (soort) {
            case AE_IFREG: {
                bytes += grootte;
                if (bytes > grenzen.maxBytes) return Fout("pakket is uitgepakt te groot");
                // Only the permission bits; no set-user or set-group bits.
                auto m = static_cast<mode_t>(archive_entry_perm(e) & 0755);
                if (auto w = schrijf_bestand(ar, map->fd(), laatste, grootte, m | 0600); !w) return w;
                break;
            }
            case AE_IFDIR: {
                if (::mkdirat(map->fd(), laatste.c_str(), 0755) != 0 && errno != EEXIST)
                    return Fout(systeemfout("map maken", errno));
                struct stat st {};
                if (::fstatat(map->fd(), laatste.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
                    return Fout("pakket maakt een map van iets anders");
                break;
            }
            case AE_IFLNK: {
                const char* link = archive_entry_symlink(e);
                if (!link || !veilig_doel(link)) return Fout("pakket bevat een link die buiten het pakket wijst");
                if (::symlinkat(link, map->fd(), laatste.c_str()) != 0) return Fout(systeemfout("link maken", errno));
                break;
            }
            case AE_IFCHR:
            case AE_IFBLK: return Fout("pakket bevat een apparaatbestand");
            case AE_IFIFO: return Fout("pakket bevat een pijp");
            default: return Fout("pakket bevat een onbekende soort bestand");
        }
    }
    return {};
}

namespace {

// The new copy must be whole on disk before it can be taken into use: its
// files were flushed as they were written, its folders are flushed here.
void synchroniseer_boom(const fs::path& wortel) {
    std::error_code ec;
    std::vector<fs::path> mappen{wortel};
    for (fs::recursive_directory_iterator it(wortel, ec), eind; !ec && it != eind; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec)) mappen.push_back(it->path());
    for (const auto& m : mappen)
        if (basis::Bestandsgreep fd(::open(m.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); fd) ::fsync(fd.fd());
}

}  // namespace

std::expected<void, std::string> installeer_map(std::string_view pakket, const fs::path& map,
                                                std::string_view exe_naam, std::string_view merk,
                                                const InstallatieOpties& opties) {
    auto na_stap = [&](basis::InstallatieStap s) {
        if (opties.na_stap) opties.na_stap(s);
    };
    if (::mkdir(map.c_str(), 0755) != 0 && errno != EEXIST) return Fout(systeemfout("de installatiemap maken", errno));
    auto slot = basis::Installatieslot::probeer(map);
    if (!slot) return Fout("de installatiemap is bezet of geen map");
    // What an earlier, interrupted install left: its swap completed or undone,
    // its work folders gone.
    basis::ruim_installatie_op(map, *slot);
    fs::path versies = map / std::string(basis::versies_naam);
    if (::mkdir(versies.c_str(), 0755) != 0 && errno != EEXIST) return Fout(systeemfout("geen plek voor de nieuwe versie", errno));
    std::string sjabloon = (versies / ".nieuw-XXXXXX").string();
    if (!::mkdtemp(sjabloon.data())) return Fout(systeemfout("geen plek voor de nieuwe versie", errno));
    fs::path werkmap = sjabloon;
    std::string id = werkmap.filename().string().substr(std::string_view(".nieuw-").size());
    auto mislukt = [&](std::string tekst) {
        std::error_code ec;
        fs::remove_all(werkmap, ec);
        ::rmdir(versies.c_str());  // a flat install's folder stays as it was
        return Fout(std::move(tekst));
    };
    if (auto r = pak_uit(pakket, werkmap, opties.grenzen); !r) return mislukt(r.error());
    std::vector<fs::path> boven;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(werkmap, ec)) boven.push_back(e.path());
    fs::path nieuw = boven.size() == 1 ? boven.front() : fs::path();
    if (nieuw.empty() || !fs::is_directory(fs::symlink_status(nieuw)) || nieuw.filename() != map.filename())
        return mislukt("pakket bevat niet precies één map " + map.filename().string());
    struct stat st {};
    fs::path exe = nieuw / std::string(exe_naam);
    if (::lstat(exe.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IXUSR) == 0)
        return mislukt("pakket bevat het programma niet");
    // Without the mark the new copy could never update itself again.
    if (::lstat((nieuw / std::string(merk)).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return mislukt("pakket is geen installatie van Zindra");
    ::chmod(nieuw.c_str(), 0755);
    synchroniseer_boom(werkmap);
    na_stap(basis::InstallatieStap::Uitgepakt);
    fs::path kopie = versies / id;
    if (basis::hernoem_zonder_vervangen(nieuw.c_str(), kopie.c_str()) != 0)
        return mislukt(systeemfout("de nieuwe versie klaarzetten", errno));
    ::rmdir(werkmap.c_str());
    if (basis::Bestandsgreep fd(::open(versies.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); fd) ::fsync(fd.fd());
    na_stap(basis::InstallatieStap::Klaargezet);
    if (auto r = basis::neem_in_gebruik(map, id, *slot, opties.na_stap); !r) {
        // Not in use yet when "huidig" still leads elsewhere: then the copy goes.
        if (fs::read_symlink(map / std::string(basis::huidig_naam), ec) != fs::path(std::string(basis::versies_naam)) / id)
            fs::remove_all(kopie, ec);
        return r;
    }
    return {};
}

}  // namespace zindra::app::bijwerken
