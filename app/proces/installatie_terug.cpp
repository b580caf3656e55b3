#include "app/proces/installatie_terug.hpp"

#include "app/basis/hernoem.hpp"
#include "app/basis/installatie.hpp"
#include "app/basis/kindproces.hpp"
#include "app/basis/log.hpp"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zindra::app::proces {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view doel = "zindra_lib::installatie";

bool bestaat(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

std::string systeemfout(std::string_view wat, int fout) { return std::string(wat) + ": " + std::strerror(fout); }

std::expected<void, std::string> kopieer(int bron, const fs::path& doelpad, mode_t modus) {
    basis::Bestandsgreep uit(::open(doelpad.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modus));
    if (!uit) return std::unexpected(systeemfout(doelpad.filename().string(), errno));
    off_t plek = 0;
    struct stat st {};
    if (::fstat(bron, &st) != 0) return std::unexpected(systeemfout("lezen", errno));
    while (plek < st.st_size) {
        ssize_t n = ::sendfile(uit.fd(), bron, &plek, static_cast<std::size_t>(st.st_size - plek));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::unexpected(systeemfout("schrijven", n < 0 ? errno : EIO));
    }
    if (::fchmod(uit.fd(), modus) != 0 || ::fsync(uit.fd()) != 0 || uit.sluit() != 0)
        return std::unexpected(systeemfout("schrijven", errno));
    return {};
}

// The mode a file of the copy is kept with: a program (an ELF file or a
// script) is executable whatever bits it was found with (chmod -x).
mode_t modus_van(int fd, mode_t gevonden) {
    mode_t modus = gevonden & 0755;
    char kop[4] = {};
    ssize_t n = ::pread(fd, kop, sizeof kop, 0);
    bool programma = (n == 4 && std::memcmp(kop, "\x7f" "ELF", 4) == 0) || (n >= 2 && kop[0] == '#' && kop[1] == '!');
    if (programma) modus |= S_IXUSR | ((modus & 0044) >> 2);
    return modus;
}

}  // namespace

std::unique_ptr<Installatiewacht> Installatiewacht::neem(const fs::path& exe) {
    auto ligging = basis::ligging_van(exe);
    if (!ligging) return nullptr;
    // Our own file, whatever became of its path; it must be the program (a
    // watchdog runs the program itself where it is installed).
    std::error_code fout;
    auto zelf = fs::read_symlink("/proc/self/exe", fout).string();
    if (fout || (zelf != exe.string() && zelf != exe.string() + " (deleted)")) return nullptr;
    basis::Bestandsgreep programma(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
    if (!programma) return nullptr;
    if (!basis::zoek_installatie(exe)) {
        // Started from the copy the watchdog held: the folder went first.
        if (!zelf.ends_with(" (deleted)") || bestaat(ligging->map)) return nullptr;
    }
    return neem(exe, std::move(programma));
}

std::unique_ptr<Installatiewacht> Installatiewacht::neem(const fs::path& exe, basis::Bestandsgreep programma) {
    auto ligging = basis::ligging_van(exe);
    if (!ligging || !programma) return nullptr;
    std::unique_ptr<Installatiewacht> w(new Installatiewacht);
    w->map_ = ligging->map;
    if (ligging->kopie != ligging->map) w->kopie_ = ligging->kopie.lexically_relative(ligging->map);
    w->starter_ = ligging->map.parent_path().parent_path() / "bin" / std::string(basis::installatie_naam);
    w->delen_.push_back({std::string(basis::installatie_naam), Deel::Soort::Bestand, std::move(programma), 0755, {}});
    // The rest of the copy as it is now: the desktop service and the GNOME
    // Shell extension beside us.
    w->voeg_toe_uit_map(ligging->kopie);
    struct stat st {};
    if (::stat((w->map_ / w->kopie_).c_str(), &st) == 0) {
        w->kopie_dev_ = st.st_dev;
        w->kopie_ino_ = st.st_ino;
    }
    return w;
}

void Installatiewacht::voeg_toe_uit_map(const fs::path& kopie) {
    // A flat install's folder holds no more than its copy; what a later
    // layout began in it is not ours to keep.
    auto overslaan = [&](const std::string& naam) {
        if (naam == basis::installatie_naam || naam == basis::installatie_merk) return true;
        return kopie_.empty() && (naam == basis::versies_naam || naam == basis::huidig_naam || naam.starts_with('.'));
    };
    auto heeft = [&](const fs::path& pad) {
        return std::any_of(delen_.begin(), delen_.end(), [&](const Deel& d) { return d.pad == pad; });
    };
    std::error_code fout;
    for (fs::recursive_directory_iterator it(kopie, fout), eind; !fout && it != eind; it.increment(fout)) {
        auto pad = it->path().lexically_relative(kopie);
        auto soort = it->symlink_status(fout);
        if (fout) break;
        if (it.depth() == 0 && overslaan(pad.string())) {
            if (fs::is_directory(soort)) it.disable_recursion_pending();
            continue;
        }
        if (heeft(pad)) continue;
        if (fs::is_symlink(soort)) {
            auto doel = fs::read_symlink(it->path(), fout);
            if (!fout) delen_.push_back({pad, Deel::Soort::Link, {}, 0, doel.string()});
        } else if (fs::is_directory(soort)) {
            delen_.push_back({pad, Deel::Soort::Map, {}, 0755, {}});
        } else if (fs::is_regular_file(soort)) {
            basis::Bestandsgreep fd(::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
            struct stat st {};
            if (fd && ::fstat(fd.fd(), &st) == 0) {
                mode_t modus = modus_van(fd.fd(), st.st_mode);
                delen_.push_back({pad, Deel::Soort::Bestand, std::move(fd), modus, {}});
            }
        }
        fout.clear();
    }
}

void Installatiewacht::neem_van(pid_t houder, int houder_pidfd) {
    if (delen_.empty() || houder_pidfd < 0) return;
    // Our copy as the kernel names it (the program's own file, removed or not).
    std::error_code fout;
    auto programma = fs::read_symlink("/proc/self/fd/" + std::to_string(delen_.front().fd.fd()), fout).string();
    constexpr std::string_view weg = " (deleted)";
    auto zonder_weg = [&](std::string p) {
        if (p.ends_with(weg)) p.resize(p.size() - weg.size());
        return fs::path(p);
    };
    if (fout) return;
    auto kopie = zonder_weg(programma).parent_path();
    auto heeft = [&](const fs::path& pad) {
        return std::any_of(delen_.begin(), delen_.end(), [&](const Deel& d) { return d.pad == pad; });
    };
    auto fdmap = "/proc/" + std::to_string(houder) + "/fd";
    std::vector<Deel> nieuw;
    for (const auto& e : fs::directory_iterator(fdmap, fout)) {
        std::error_code f;
        auto doel = fs::read_symlink(e.path(), f);
        if (f || doel.empty() || !doel.string().starts_with('/')) continue;
        auto pad = zonder_weg(doel.string()).lexically_relative(kopie);
        if (pad.empty() || *pad.begin() == ".." || pad == basis::installatie_naam || pad == basis::installatie_merk) continue;
        if (kopie_.empty() && (*pad.begin() == basis::versies_naam || *pad.begin() == basis::huidig_naam ||
                               pad.begin()->string().starts_with('.')))
            continue;
        if (heeft(pad) || std::any_of(nieuw.begin(), nieuw.end(), [&](const Deel& d) { return d.pad == pad; })) continue;
        basis::Bestandsgreep fd(::open(e.path().c_str(), O_RDONLY | O_CLOEXEC));
        struct stat st {};
        if (!fd || ::fstat(fd.fd(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // The folders that hold it, before it.
        fs::path tussen;
        for (auto deel = pad.begin(); std::next(deel) != pad.end(); ++deel) {
            tussen /= *deel;
            if (!heeft(tussen) && std::none_of(nieuw.begin(), nieuw.end(), [&](const Deel& d) { return d.pad == tussen; }))
                nieuw.push_back({tussen, Deel::Soort::Map, {}, 0755, {}});
        }
        mode_t modus = modus_van(fd.fd(), st.st_mode);
        nieuw.push_back({pad, Deel::Soort::Bestand, std::move(fd), modus, {}});
    }
    // Still the process we were pointed at once the files are open: then they were its.
    pollfd p{houder_pidfd, POLLIN, 0};
    if (nieuw.empty() || ::poll(&p, 1, 0) != 0) return;
    for (auto& d : nieuw) delen_.push_back(std::move(d));
}

namespace {

// Two open files with the same bytes.
bool zelfde_inhoud(int a, int b) {
    struct stat sa {}, sb {};
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0 || sa.st_size != sb.st_size) return false;
    std::vector<char> ba(1 << 16), bb(1 << 16);
    for (off_t plek = 0; plek < sa.st_size;) {
        ssize_t na = ::pread(a, ba.data(), ba.size(), plek);
        if (na <= 0 || ::pread(b, bb.data(), static_cast<std::size_t>(na), plek) != na ||
            std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(na)) != 0)
            return false;
        plek += na;
    }
    return true;
}

}  // namespace

bool Installatiewacht::neem_teruggezette_over() {
    auto kopie = map_ / kopie_;
    struct stat st {};
    if (::stat(kopie.c_str(), &st) != 0 || (st.st_dev == bekeken_dev_ && st.st_ino == bekeken_ino_)) return false;
    bekeken_dev_ = st.st_dev;
    bekeken_ino_ = st.st_ino;
    // Our install (its mark), with our very program in our copy: another
    // holder put it back, perhaps with less than we hold. An update brings
    // another program, and is left alone.
    struct stat merk {};
    if (::lstat((map_ / basis::installatie_merk).c_str(), &merk) != 0 || !S_ISREG(merk.st_mode)) return false;
    basis::Bestandsgreep daar(::open((kopie / basis::installatie_naam).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!daar || !zelfde_inhoud(daar.fd(), delen_.front().fd.fd())) return false;
    kopie_dev_ = st.st_dev;
    kopie_ino_ = st.st_ino;
    // The same bytes there are ours from now on; what is missing or other
    // goes back; what it has that we lacked (we took less) we take.
    for (auto& d : delen_) {
        if (d.soort != Deel::Soort::Bestand) continue;
        basis::Bestandsgreep fd(::open((kopie / d.pad).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (fd && zelfde_inhoud(fd.fd(), d.fd.fd())) d.fd = std::move(fd);
    }
    voeg_toe_uit_map(kopie);
    basis::log_info(doel, "de installatie in {} is teruggezet met dit programma; Zindra houdt haar weer vast", map_.string());
    return true;
}

void Installatiewacht::maak_heel() {
    if (!bestaat(map_)) {
        zet_terug_en_meld();
        return;
    }
    herstel_kopie();
}

void Installatiewacht::zet_terug_en_meld() {
    weg_sinds_.reset();
    if (auto r = zet_terug(); r)
        basis::log_waarschuwing(doel, "de installatie in {} was verdwenen en is teruggezet", map_.string());
    else
        basis::log_waarschuwing(doel, "de installatie in {} is verdwenen en kon niet worden teruggezet: {}", map_.string(),
                                r.error());
}

void Installatiewacht::neem_kopie_over() {
    auto kopie = map_ / kopie_;
    struct stat st {};
    if (::stat(kopie.c_str(), &st) != 0) return;
    kopie_dev_ = st.st_dev;
    kopie_ino_ = st.st_ino;
    for (auto& d : delen_)
        if (d.soort == Deel::Soort::Bestand)
            if (basis::Bestandsgreep fd(::open((kopie / d.pad).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)); fd)
                d.fd = std::move(fd);
}

void Installatiewacht::herstel_kopie() {
    auto kopie = map_ / kopie_;
    struct stat st {};
    if (::stat(kopie.c_str(), &st) != 0) return;
    if ((st.st_dev != kopie_dev_ || st.st_ino != kopie_ino_) && !neem_teruggezette_over()) return;
    // Only while our copy is the one in use, and no install is at work on the
    // folder (it holds the slot): an update moves and removes files on purpose.
    auto slot = basis::Installatieslot::probeer(map_);
    if (!slot) return;
    std::error_code fout;
    if (kopie_.empty() ? bestaat(map_ / basis::huidig_naam) || bestaat(map_ / basis::versies_naam)
                       : fs::read_symlink(map_ / basis::huidig_naam, fout) != kopie_)
        return;
    for (auto& d : delen_) {
        // A folder of ours that went with what it held comes back first (the
        // parts are in order: folders before what they hold).
        if (d.soort == Deel::Soort::Map) {
            struct stat daar {};
            if (::lstat((kopie / d.pad).c_str(), &daar) != 0 && errno == ENOENT) (void)::mkdir((kopie / d.pad).c_str(), d.modus);
            continue;
        }
        if (d.soort != Deel::Soort::Bestand) continue;
        auto pad = kopie / d.pad;
        auto naam = d.pad.string();
        struct stat gehouden {}, daar {};
        if (::fstat(d.fd.fd(), &gehouden) != 0) continue;
        if (::lstat(pad.c_str(), &daar) == 0 && daar.st_dev == gehouden.st_dev && daar.st_ino == gehouden.st_ino) {
            if ((d.modus & S_IXUSR) && !(daar.st_mode & S_IXUSR) && ::fchmod(d.fd.fd(), d.modus) == 0)
                basis::log_waarschuwing(doel, "{} in {} was niet meer uitvoerbaar en is het weer", naam, kopie.string());
            continue;
        }
        // Another file in its place (or none): ours goes back, whole, in one rename.
        bool ontbrak = ::lstat(pad.c_str(), &daar) != 0 && errno == ENOENT;
        auto tijdelijk = pad.parent_path() / ("." + pad.filename().string() + ".terug");
        ::unlink(tijdelijk.c_str());
        auto r = kopieer(d.fd.fd(), tijdelijk, d.modus);
        if (r && ::rename(tijdelijk.c_str(), pad.c_str()) != 0) r = std::unexpected(systeemfout("op zijn plaats zetten", errno));
        if (!r) {
            ::unlink(tijdelijk.c_str());
            basis::log_waarschuwing(doel, "{} in {} is vervangen en kon niet worden teruggezet: {}", naam, kopie.string(),
                             r.error());
            continue;
        }
        // From now on that copy is the one we hold: the same bytes.
        if (basis::Bestandsgreep nieuw(::open(pad.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)); nieuw) d.fd = std::move(nieuw);
        if (ontbrak)
            basis::log_waarschuwing(doel, "{} in {} ontbrak en is teruggezet", naam, kopie.string());
        else
            basis::log_waarschuwing(doel, "{} in {} was vervangen en is teruggezet", naam, kopie.string());
    }
    if (kopie_.empty()) return;
    // The names at the top lead through "huidig", whatever version it names.
    for (const auto& d : delen_) {
        if (std::distance(d.pad.begin(), d.pad.end()) != 1) continue;
        auto top = map_ / d.pad;
        auto juist = (fs::path(basis::huidig_naam) / d.pad).string();
        if (fs::is_symlink(fs::symlink_status(top, fout)) && fs::read_symlink(top, fout).string() == juist) continue;
        auto tijdelijk = map_ / ("." + d.pad.string() + ".terug");
        ::unlink(tijdelijk.c_str());
        if (::symlink(juist.c_str(), tijdelijk.c_str()) == 0 && ::rename(tijdelijk.c_str(), top.c_str()) == 0) {
            basis::log_waarschuwing(doel, "{} in {} was vervangen en is teruggezet", d.pad.string(), map_.string());
        } else {
            ::unlink(tijdelijk.c_str());
        }
    }
}

void Installatiewacht::bewaak(std::chrono::steady_clock::time_point nu, std::chrono::milliseconds wacht) {
    if (bestaat(map_)) {
        weg_sinds_.reset();
        herstel_kopie();
        return;
    }
    if (!weg_sinds_) {
        weg_sinds_ = nu;
        return;
    }
    if (nu - *weg_sinds_ < wacht) return;
    zet_terug_en_meld();
}

std::expected<void, std::string> Installatiewacht::zet_terug() {
    // An update cut off between its renames left a newer copy waiting beside
    // the folder: that one goes in place, not ours.
    if (basis::herstel_installatie(map_)) return {};
    auto lib = map_.parent_path();
    std::error_code fout;
    fs::create_directories(lib, fout);
    std::string sjabloon = (lib / (basis::werkmap_voorvoegsel(map_) + "XXXXXX")).string();
    if (!::mkdtemp(sjabloon.data())) return std::unexpected(systeemfout("geen werkmap", errno));
    fs::path werk = sjabloon;
    // Held until it is in place: a recovery meanwhile leaves it alone.
    basis::Bestandsgreep slot(::open(werk.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (slot) ::flock(slot.fd(), LOCK_EX);
    auto mislukt = [&](std::string tekst) {
        fs::remove_all(werk, fout);
        return std::unexpected(std::move(tekst));
    };
    fs::path kopie = werk / kopie_;
    fs::create_directories(kopie, fout);
    if (fout) return mislukt(systeemfout("geen werkmap", fout.value()));
    for (auto& d : delen_) {
        fs::path doel = kopie / d.pad;
        switch (d.soort) {
            case Deel::Soort::Map:
                if (::mkdir(doel.c_str(), d.modus) != 0) return mislukt(systeemfout(d.pad.string(), errno));
                break;
            case Deel::Soort::Link:
                if (::symlink(d.doel.c_str(), doel.c_str()) != 0) return mislukt(systeemfout(d.pad.string(), errno));
                break;
            case Deel::Soort::Bestand:
                if (auto r = kopieer(d.fd.fd(), doel, d.modus); !r) return mislukt(r.error());
                break;
        }
    }
    std::vector<fs::path> merken{werk / basis::installatie_merk};
    if (!kopie_.empty()) {
        // The layout around the copy, as an install leaves it.
        merken.push_back(kopie / basis::installatie_merk);
        if (::symlink(kopie_.c_str(), (werk / basis::huidig_naam).c_str()) != 0)
            return mislukt(systeemfout("de link naar de versie", errno));
        for (const auto& d : delen_) {
            if (std::distance(d.pad.begin(), d.pad.end()) != 1) continue;
            auto doel = fs::path(basis::huidig_naam) / d.pad;
            if (::symlink(doel.c_str(), (werk / d.pad).c_str()) != 0) return mislukt(systeemfout(d.pad.string(), errno));
        }
    }
    for (const auto& m : merken) {
        basis::Bestandsgreep merk(::open(m.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!merk) return mislukt(systeemfout("het merk", errno));
    }
    ::chmod(werk.c_str(), 0755);
    // Never over something that appeared meanwhile (a new install wins).
    if (basis::hernoem_zonder_vervangen(werk.c_str(), map_.c_str()) != 0)
        return mislukt(systeemfout("op zijn plaats zetten", errno));
    if (!bestaat(starter_)) {
        fs::create_directories(starter_.parent_path(), fout);
        fs::create_symlink(fs::path("../lib") / std::string(basis::installatie_naam) / std::string(basis::installatie_naam), starter_,
                           fout);
    }
    // The copy put back is the one we hold from now on.
    neem_kopie_over();
    return {};
}

std::unique_ptr<Installatiewacht> neem_installatie() {
    auto exe = basis::eigen_pad();
    return exe ? Installatiewacht::neem(*exe) : nullptr;
}

}  // namespace zindra::app::proces
