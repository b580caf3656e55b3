#include "app/proces/installatie_terug.hpp"

#include "app/basis/installatie.hpp"
#include "app/basis/log.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

}  // namespace

std::unique_ptr<Installatiewacht> Installatiewacht::neem(const fs::path& exe, basis::Bestandsgreep programma) {
    auto map = exe.parent_path();
    auto lib = map.parent_path();
    if (!exe.is_absolute() || exe.filename() != basis::installatie_naam || map.filename() != basis::installatie_naam ||
        lib.filename() != "lib")
        return nullptr;
    // Our own file, whatever became of its path; it must be the program (a
    // watchdog runs the program itself where it is installed).
    std::error_code fout;
    std::string zelf = exe.string();
    if (!programma) {
        zelf = fs::read_symlink("/proc/self/exe", fout).string();
        if (fout || (zelf != exe.string() && zelf != exe.string() + " (deleted)")) return nullptr;
        programma = basis::Bestandsgreep(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
    } else if (struct stat st {}; ::fstat(programma.fd(), &st) == 0 && st.st_nlink == 0) {
        zelf += " (deleted)";
    }
    if (!programma) return nullptr;
    if (!basis::zoek_installatie(exe)) {
        // Started from the copy the watchdog held: the folder went first.
        if (!zelf.ends_with(" (deleted)") || bestaat(map)) return nullptr;
    }
    std::unique_ptr<Installatiewacht> w(new Installatiewacht);
    w->map_ = map;
    if (struct stat st {}; ::stat(map.c_str(), &st) == 0) {
        w->map_dev_ = st.st_dev;
        w->map_ino_ = st.st_ino;
    }
    w->starter_ = lib.parent_path() / "bin" / std::string(basis::installatie_naam);
    w->bestanden_.emplace_back(std::string(basis::installatie_naam), std::move(programma));
    // The rest of the folder as it is now (the desktop service beside us).
    for (const auto& e : fs::directory_iterator(map, fout)) {
        auto naam = e.path().filename().string();
        if (naam == basis::installatie_naam || naam == basis::installatie_merk || !e.is_regular_file(fout)) continue;
        basis::Bestandsgreep fd(::open(e.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (fd) w->bestanden_.emplace_back(naam, std::move(fd));
    }
    return w;
}

void Installatiewacht::herstel_bestanden() {
    struct stat st {};
    if (::stat(map_.c_str(), &st) != 0 || st.st_dev != map_dev_ || st.st_ino != map_ino_) return;
    for (auto& [naam, fd] : bestanden_) {
        auto pad = map_ / naam;
        struct stat gehouden {}, daar {};
        if (::fstat(fd.fd(), &gehouden) != 0) continue;
        if (::lstat(pad.c_str(), &daar) == 0 && daar.st_dev == gehouden.st_dev && daar.st_ino == gehouden.st_ino) {
            if ((daar.st_mode & S_IXUSR) == 0 && ::fchmod(fd.fd(), 0755) == 0)
                basis::log_waarschuwing(doel, "{} in {} was niet meer uitvoerbaar en is het weer", naam, map_.string());
            continue;
        }
        // Another file in its place (or none): ours goes back, whole, in one rename.
        auto tijdelijk = map_ / ("." + naam + ".terug");
        ::unlink(tijdelijk.c_str());
        auto r = kopieer(fd.fd(), tijdelijk, 0755);
        if (r && ::rename(tijdelijk.c_str(), pad.c_str()) != 0) r = std::unexpected(systeemfout("op zijn plaats zetten", errno));
        if (r) {
            // From now on that copy is the one we hold: the same bytes.
            if (basis::Bestandsgreep nieuw(::open(pad.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)); nieuw) fd = std::move(nieuw);
            basis::log_waarschuwing(doel, "{} in {} was vervangen en is teruggezet", naam, map_.string());
        } else {
            ::unlink(tijdelijk.c_str());
            basis::log_waarschuwing(doel, "{} in {} is vervangen en kon niet worden teruggezet: {}", naam, map_.string(),
                             r.error());
        }
    }
}

void Installatiewacht::bewaak(std::chrono::steady_clock::time_point nu, std::chrono::milliseconds wacht) {
    if (bestaat(map_)) {
        weg_sinds_.reset();
        herstel_bestanden();
        return;
    }
    if (!weg_sinds_) {
        weg_sinds_ = nu;
        return;
    }
    if (nu - *weg_sinds_ < wacht) return;
    weg_sinds_.reset();
    if (auto r = zet_terug(); r)
        basis::log_waarschuwing(doel, "de installatie in {} was verdwenen en is teruggezet", map_.string());
    else
        basis::log_waarschuwing(doel, "de installatie in {} is verdwenen en kon niet worden teruggezet: {}", map_.string(),
                         r.error());
}

std::expected<void, std::string> Installatiewacht::zet_terug() {
    auto lib = map_.parent_path();
    std::error_code fout;
    fs::create_directories(lib, fout);
    std::string sjabloon = (lib / ".zindra.terug-XXXXXX").string();
    if (!::mkdtemp(sjabloon.data())) return std::unexpected(systeemfout("geen werkmap", errno));
    fs::path werk = sjabloon;
    auto mislukt = [&](std::string tekst) {
        fs::remove_all(werk, fout);
        return std::unexpected(std::move(tekst));
    };
    for (auto& [naam, fd] : bestanden_)
        if (auto r = kopieer(fd.fd(), werk / naam, 0755); !r) return mislukt(r.error());
    basis::Bestandsgreep merk(::open((werk / basis::installatie_merk).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!merk) return mislukt(systeemfout("het merk", errno));
    merk.sluit();
    ::chmod(werk.c_str(), 0755);
    // Never over something that appeared meanwhile (a new install wins).
    if (::renameat2(AT_FDCWD, werk.c_str(), AT_FDCWD, map_.c_str(), RENAME_NOREPLACE) != 0)
        return mislukt(systeemfout("op zijn plaats zetten", errno));
    // The folder put back is the one we hold from now on, with its files.
    if (struct stat st {}; ::stat(map_.c_str(), &st) == 0) {
        map_dev_ = st.st_dev;
        map_ino_ = st.st_ino;
    }
    for (auto& [naam, fd] : bestanden_)
        if (basis::Bestandsgreep nieuw(::open((map_ / naam).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)); nieuw)
            fd = std::move(nieuw);
    if (!bestaat(starter_)) {
        fs::create_directories(starter_.parent_path(), fout);
        fs::create_symlink(fs::path("../lib") / std::string(basis::installatie_naam) / std::string(basis::installatie_naam), starter_,
                           fout);
    }
    return {};
}

}  // namespace zindra::app::proces
