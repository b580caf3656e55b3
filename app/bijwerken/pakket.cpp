#include "app/bijwerken/pakket.hpp"

#include <zlib.h>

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

#include "app/basis/schrijf.hpp"

namespace zindra::app {

namespace fs = std::filesystem;

namespace {

using Fout = std::unexpected<std::string>;

std::string systeemfout(std::string_view wat, int e) { return std::string(wat) + ": " + std::strerror(e); }

// Reads the decompressed stream in exact amounts.
class Gunzip {
public:
    explicit Gunzip(std::string_view in) {
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z_.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size(), UINT_MAX));
        rest_ = in.size() - z_.avail_in;
        goed_ = inflateInit2(&z_, 16 + MAX_WBITS) == Z_OK;
    }
    ~Gunzip() {
        if (goed_) inflateEnd(&z_);
    }
    Gunzip(const Gunzip&) = delete;
    Gunzip& operator=(const Gunzip&) = delete;

    // Exactly n bytes, or an error (a damaged or cut-off stream).
    std::expected<void, std::string> lees(char* buf, std::size_t n) {
        if (!goed_) return Fout("gzip kan niet beginnen");
        z_.next_out = reinterpret_cast<Bytef*>(buf);
        z_.avail_out = static_cast<uInt>(n);
        while (z_.avail_out > 0) {
            if (einde_) return Fout("pakket houdt te vroeg op");
            int r = inflate(&z_, Z_NO_FLUSH);
            if (r == Z_STREAM_END) {
                einde_ = true;
                continue;
            }
            if (r == Z_BUF_ERROR && z_.avail_in == 0 && rest_ > 0) {
                auto meer = std::min<std::size_t>(rest_, UINT_MAX);
                z_.avail_in = static_cast<uInt>(meer);
                rest_ -= meer;
                continue;
            }
            if (r != Z_OK) return Fout("pakket is geen geldige gzip");
        }
        return {};
    }

private:
    z_stream z_{};
    std::size_t rest_ = 0;
    bool goed_ = false;
    bool einde_ = false;
};

std::string veld(const char* p, std::size_t n) { return std::string(p, strnlen(p, n)); }

std::optional<std::uint64_t> octaal(const char* p, std::size_t n) {
    std::uint64_t w = 0;
    std::size_t i = 0;
    while (i < n && (p[i] == ' ' || p[i] == '\0')) ++i;
    bool cijfer = false;
    for (; i < n && p[i] >= '0' && p[i] <= '7'; ++i) {
        if (w > (UINT64_MAX >> 3)) return std::nullopt;
        w = w * 8 + static_cast<std::uint64_t>(p[i] - '0');
        cijfer = true;
    }
    for (; i < n; ++i)
        if (p[i] != ' ' && p[i] != '\0') return std::nullopt;
    if (!cijfer) return std::nullopt;
    return w;
}

bool checksum_klopt(const std::array<char, 512>& h) {
    auto verwacht = octaal(h.data() + 148, 8);
    if (!verwacht) return false;
    std::uint64_t som = 0;
    for (std::size_t i = 0; i < 512; ++i)
        som += (i >= 148 && i < 156) ? 0x20u : static_cast<unsigned char>(h[i]);
    return som == *verwacht;
}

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

// PAX records "<len> key=value\n": only path and linkpath matter here.
void lees_pax(std::string_view data, std::optional<std::string>& pad, std::optional<std::string>& link) {
    while (!data.empty()) {
        auto spatie = data.find(' ');
        if (spatie == std::string_view::npos) return;
        std::size_t lengte = 0;
        for (char c : data.substr(0, spatie)) {
            if (c < '0' || c > '9') return;
            lengte = lengte * 10 + static_cast<std::size_t>(c - '0');
            if (lengte > data.size()) return;
        }
        if (lengte <= spatie + 1 || lengte > data.size()) return;
        std::string_view record = data.substr(spatie + 1, lengte - spatie - 1);
        data.remove_prefix(lengte);
        if (!record.empty() && record.back() == '\n') record.remove_suffix(1);
        auto is = record.find('=');
        if (is == std::string_view::npos) continue;
        auto sleutel = record.substr(0, is);
        auto waarde = std::string(record.substr(is + 1));
        if (sleutel == "path") pad = waarde;
        if (sleutel == "linkpath") link = waarde;
    }
}

class Map {
public:
    explicit Map(int fd) : fd_(fd) {}
    ~Map() {
        if (fd_ >= 0) ::close(fd_);
    }
    Map(Map&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Map& operator=(Map&& o) noexcept {
        if (this != &o) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

// Opens (making when missing) each folder of `delen` below `wortel`, never
// through a link.
std::expected<Map, std::string> open_map(int wortel, const std::vector<std::string>& delen, std::size_t aantal) {
    Map huidig(::dup(wortel));
    if (huidig.fd() < 0) return Fout(systeemfout("map openen", errno));
    for (std::size_t i = 0; i < aantal; ++i) {
        const char* naam = delen[i].c_str();
        if (::mkdirat(huidig.fd(), naam, 0755) != 0 && errno != EEXIST) return Fout(systeemfout("map maken", errno));
        int fd = ::openat(huidig.fd(), naam, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return Fout(systeemfout("pakket gaat door iets dat geen map is", errno));
        huidig = Map(fd);
    }
    return huidig;
}

std::expected<void, std::string> sla_over(Gunzip& gz, std::uint64_t n) {
    std::array<char, 512> blok;
    for (std::uint64_t i = 0; i < n; i += 512)
        if (auto r = gz.lees(blok.data(), 512); !r) return r;
    return {};
}

std::expected<std::string, std::string> lees_data(Gunzip& gz, std::uint64_t n, std::uint64_t max) {
    if (n > max) return Fout("pakket bevat een te grote kop");
    std::string uit(static_cast<std::size_t>((n + 511) / 512 * 512), '\0');
    if (auto r = gz.lees(uit.data(), uit.size()); !r) return Fout(r.error());
    uit.resize(static_cast<std::size_t>(n));
    return uit;
}

std::expected<void, std::string> schrijf_bestand(Gunzip& gz, int map, const std::string& naam, std::uint64_t grootte,
                                                 mode_t modus) {
    int fd = ::openat(map, naam.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modus);
    if (fd < 0) return Fout(systeemfout("bestand maken", errno));
    std::array<char, 64 * 1024> buf;
    std::uint64_t rest = grootte;
    std::expected<void, std::string> uit;
    while (rest > 0 && uit) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(rest, buf.size()));
        std::size_t blokken = (n + 511) / 512 * 512;
        uit = gz.lees(buf.data(), blokken);
        if (uit && !schrijf_alles(fd, std::string_view(buf.data(), n))) uit = Fout(systeemfout("schrijven", errno));
        rest -= n;
    }
    // fchmod: the process's umask must not take the executable bit away.
    if (uit && (::fchmod(fd, modus) != 0 || ::fsync(fd) != 0)) uit = Fout(systeemfout("schrijven", errno));
    ::close(fd);
    return uit;
}

}  // namespace

std::expected<void, std::string> pak_uit(std::string_view pakket, const fs::path& doel, const PakGrenzen& grenzen) {
    Map wortel(::open(doel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (wortel.fd() < 0) return Fout(systeemfout("doelmap openen", errno));
    Gunzip gz(pakket);
    std::uint64_t bytes = 0, items = 0;
    std::set<std::string> gezien;
    std::optional<std::string> volgendPad, volgendLink;
    std::array<char, 512> kop;
    for (;;) {
        if (auto r = gz.lees(kop.data(), kop.size()); !r) return r;
        if (std::all_of(kop.begin(), kop.end(), [](char c) { return c == '\0'; })) return {};
        if (!checksum_klopt(kop)) return Fout("pakket heeft een beschadigde kop");
        auto grootte = octaal(kop.data() + 124, 12);
        auto modus = octaal(kop.data() + 100, 8);
        if (!grootte || !modus) return Fout("pakket heeft een onleesbare kop");
        char soort = kop[156];
        if (soort == 'x' || soort == 'L' || soort == 'K') {
            auto data = lees_data(gz, *grootte, 1u << 20);
            if (!data) return Fout(data.error());
            if (soort == 'x') lees_pax(*data, volgendPad, volgendLink);
            if (soort == 'L') volgendPad = std::string(data->c_str());
            if (soort == 'K') volgendLink = std::string(data->c_str());
            continue;
        }
        if (soort == 'g') {
            if (auto r = sla_over(gz, *grootte); !r) return r;
            continue;
        }
        std::string naam = veld(kop.data(), 100);
        std::string link = veld(kop.data() + 157, 100);
        // Only POSIX ustar has a name prefix; the old GNU format keeps other fields there.
        if (std::memcmp(kop.data() + 257, "ustar\0", 6) == 0) {
            std::string voor = veld(kop.data() + 345, 155);
            if (!voor.empty()) naam = voor + "/" + naam;
        }
        if (volgendPad) naam = *std::exchange(volgendPad, std::nullopt);
        if (volgendLink) link = *std::exchange(volgendLink, std::nullopt);

        if (++items > grenzen.maxItems) return Fout("pakket bevat te veel bestanden");
        auto delen = delen_van(naam);
        if (!delen) return Fout(delen.error());
        if (delen->empty()) {  // the archive's own root, "./"
            if (soort != '5') return Fout("pakket bevat een naamloos bestand");
            continue;
        }
        std::string sleutel;
        for (const auto& d : *delen) sleutel += "/" + d;
        if (!gezien.insert(sleutel).second) return Fout("pakket bevat " + sleutel + " twee keer");

        auto map = open_map(wortel.fd(), *delen, delen->size() - 1);
        if (!map) return Fout(map.error());
        const std::string& laatste = delen->back();
        switch (soort) {
            case '0':
            case '\0':
            case '7': {
                bytes += *grootte;
                if (bytes > grenzen.maxBytes) return Fout("pakket is uitgepakt te groot");
                // Only the permission bits; no set-user or set-group bits.
                auto m = static_cast<mode_t>(*modus & 0755);
                if (auto r = schrijf_bestand(gz, map->fd(), laatste, *grootte, m | 0600); !r) return r;
                break;
            }
            case '5': {
                if (::mkdirat(map->fd(), laatste.c_str(), 0755) != 0 && errno != EEXIST)
                    return Fout(systeemfout("map maken", errno));
                struct stat st {};
                if (::fstatat(map->fd(), laatste.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
                    return Fout("pakket maakt een map van iets anders");
                if (auto r = sla_over(gz, *grootte); !r) return r;
                break;
            }
            case '2':
                if (!veilig_doel(link)) return Fout("pakket bevat een link die buiten het pakket wijst");
                if (::symlinkat(link.c_str(), map->fd(), laatste.c_str()) != 0)
                    return Fout(systeemfout("link maken", errno));
                if (auto r = sla_over(gz, *grootte); !r) return r;
                break;
            case '1': return Fout("pakket bevat een harde link");
            case '3':
            case '4': return Fout("pakket bevat een apparaatbestand");
            case '6': return Fout("pakket bevat een pijp");
            default: return Fout(std::string("pakket bevat een onbekende soort bestand"));
        }
    }
}

std::expected<void, std::string> installeer_bundel(std::string_view pakket, const fs::path& bundel,
                                                   std::string_view exe_naam, const PakGrenzen& grenzen) {
    fs::path ouder = bundel.parent_path();
    std::string sjabloon = (ouder / ("." + bundel.filename().string() + ".nieuw-XXXXXX")).string();
    if (!::mkdtemp(sjabloon.data())) return Fout(systeemfout("geen plek naast de app", errno));
    fs::path werkmap = sjabloon;
    auto ruim_op = [&] {
        std::error_code ec;
        fs::remove_all(werkmap, ec);
    };
    if (auto r = pak_uit(pakket, werkmap, grenzen); !r) {
        ruim_op();
        return r;
    }
    std::vector<fs::path> boven;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(werkmap, ec)) boven.push_back(e.path());
    fs::path nieuw = boven.size() == 1 ? boven.front() : fs::path();
    std::string nieuwnaam = nieuw.filename().string();
    if (nieuw.empty() || !fs::is_directory(fs::symlink_status(nieuw)) || nieuwnaam.size() <= 4 ||
        !nieuwnaam.ends_with(".app")) {
        ruim_op();
        return Fout("pakket bevat niet precies één app");
    }
    fs::path exe = nieuw / "Contents" / "MacOS" / std::string(exe_naam);
    struct stat st {};
    if (::lstat(exe.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IXUSR) == 0) {
        ruim_op();
        return Fout("pakket bevat het programma niet");
    }
    ::chmod(nieuw.c_str(), 0755);
    // One atomic step: the new bundle takes the old one's place, the old one
    // lands in the work folder and goes with it.
    if (::renameat2(AT_FDCWD, nieuw.c_str(), AT_FDCWD, bundel.c_str(), RENAME_EXCHANGE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) {
            int e = errno;
            ruim_op();
            return Fout(systeemfout("de app vervangen", e));
        }
        // A file system without exchange: two renames, undone when the second fails.
        fs::path oud = werkmap / "oud";
        if (::rename(bundel.c_str(), oud.c_str()) != 0) {
            int e = errno;
            ruim_op();
            return Fout(systeemfout("de app vervangen", e));
        }
        if (::rename(nieuw.c_str(), bundel.c_str()) != 0) {
            int e = errno;
            ::rename(oud.c_str(), bundel.c_str());
            ruim_op();
            return Fout(systeemfout("de app vervangen", e));
        }
    }
    if (int fd = ::open(ouder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    ruim_op();
    return {};
}

}  // namespace zindra::app
