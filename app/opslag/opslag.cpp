#include "app/opslag/opslag.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/basis/bestandsgreep.hpp"
#include "app/basis/hernoem.hpp"
#include "app/basis/log.hpp"
#include "kern/json.hpp"

namespace zindra::app::opslag {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view doel = "zindra_lib::opslag";
constexpr mode_t map_modus = 0700;
constexpr mode_t bestand_modus = 0600;

std::error_code fout_van(int e) { return {e, std::generic_category()}; }

std::optional<fs::path> xdg_map(const char* variabele, const char* standaard, std::string_view id) {
    // Relative values are invalid by the XDG rules and are ignored.
    if (const char* x = std::getenv(variabele); x && *x == '/') return fs::path(x) / id;
    const char* thuis = std::getenv("HOME");
    if (!thuis || *thuis != '/') return std::nullopt;
    return fs::path(thuis) / standaard / id;
}

// A profile name becomes part of a file name: keep it to one plain name.
std::string veilige_profielnaam(std::string_view naam) {
    std::string uit;
    for (char c : naam) {
        bool gewoon = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        uit += gewoon ? c : '_';
    }
    return uit;
}

// Creates every missing folder of the path, new ones 0700.
int maak_mappen(const fs::path& map, Bestandsdiensten& d) {
    fs::path deel;
    for (const auto& stuk : map) {
        deel /= stuk;
        if (deel == deel.root_path()) continue;
        if (d.maak_map(deel.c_str(), map_modus) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

// Renames an unreadable file to zindra.kapot-<seconds>.json beside it. An
// earlier file set aside in the same second is never replaced: the name then
// gets a counter (zindra.kapot-<seconds>-1.json).
bool zet_opzij(const fs::path& pad, std::int64_t seconden, fs::path& opzij) {
    for (int poging = 0; poging < 100; ++poging) {
        std::string ext = "kapot-";
        ext += std::to_string(seconden);
        if (poging > 0) {
            ext += '-';
            ext += std::to_string(poging);
        }
        ext += ".json";
        opzij = pad;
        opzij.replace_extension(ext);
        if (basis::hernoem_zonder_vervangen(pad.c_str(), opzij.c_str()) == 0) return true;
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}

bool is_utf8(std::string_view s) { return kern::herstel_utf8(s) == s; }

// Only a regular file of ours may stand at the temporary name; anything else
// left there (a link, a folder, a FIFO) would make every later save fail. It
// is removed without following it; true when something was. Asked only after
// the temporary file could not be opened, so a save pays nothing for it.
bool ruim_vreemde_op(const fs::path& tijdelijk) {
    struct stat st {};
    if (::lstat(tijdelijk.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return false;
    std::error_code ec;
    fs::remove_all(tijdelijk, ec);
    if (ec) {
        basis::log_waarschuwing(doel, "{} staat in de weg en kan niet weg: {}", tijdelijk, ec.message());
        return false;
    }
    basis::log_waarschuwing(doel, "{} stond in de weg en is weggehaald", tijdelijk);
    return true;
}

}  // namespace

std::optional<fs::path> data_map(std::string_view id) { return xdg_map("XDG_DATA_HOME", ".local/share", id); }

std::optional<fs::path> reserve_map(std::string_view id) { return xdg_map("XDG_STATE_HOME", ".local/state", id); }

Paden maak_paden(const fs::path& datamap, const std::optional<fs::path>& reservemap,
                 const std::optional<std::string>& profiel) {
    Paden p;
    if (profiel) {
        p.hoofdpad = datamap / ("zindra-" + veilige_profielnaam(*profiel) + ".json");
    } else {
        p.hoofdpad = datamap / "zindra.json";
        if (reservemap) p.reservepad = *reservemap / "zindra.reserve.json";
    }
    return p;
}

// ---- the real file operations ----

int Bestandsdiensten::maak_map(const char* pad, mode_t modus) { return ::mkdir(pad, modus); }

int Bestandsdiensten::open_schrijven(const char* pad) {
    // A new file is private from the start; the temporary file is new on every
    // write but one that follows a failed write.
    int fd = ::open(pad, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, bestand_modus);
    if (fd >= 0 || errno != EEXIST) return fd;
    // Something was left behind. Only a regular file is opened (never a FIFO
    // or device, which could block or act); anything else is the caller's to
    // clear, reported as EEXIST.
    struct stat st {};
    if (::lstat(pad, &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = EEXIST;
        return -1;
    }
    // Not blocking, and checked once open, in case it was swapped meanwhile.
    basis::Bestandsgreep oud(::open(pad, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!oud) return -1;
    if (::fstat(oud.fd(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = EEXIST;
        return -1;
    }
    // A file left behind keeps its old bits on open: make it private.
    if (::ftruncate(oud.fd(), 0) != 0 || ::fchmod(oud.fd(), bestand_modus) != 0 ||
        ::fcntl(oud.fd(), F_SETFL, 0) != 0)
        return -1;  // closed on the way out, errno kept
    return oud.laat_los();
}

ssize_t Bestandsdiensten::schrijf(int fd, const iovec* delen, int aantal) { return ::writev(fd, delen, aantal); }

int Bestandsdiensten::synchroniseer(int fd) { return ::fsync(fd); }

int Bestandsdiensten::sluit(int fd) { return ::close(fd); }

int Bestandsdiensten::hernoem(const char* van, const char* naar) { return ::rename(van, naar); }

Bestandsdiensten& echte_bestandsdiensten() {
    static Bestandsdiensten d;
    return d;
}

// ---- writing ----

std::expected<void, std::error_code> schrijf_veilig(const fs::path& pad, std::string_view bytes, Bestandsdiensten& d) {
    return schrijf_veilig(pad, std::span(&bytes, 1), d);
}

std::expected<void, std::error_code> schrijf_veilig(const fs::path& pad, std::span<const std::string_view> delen,
                                                    Bestandsdiensten& d) {
    fs::path tijdelijk = pad;
    tijdelijk.replace_extension("tmp");
    int fd = d.open_schrijven(tijdelijk.c_str());
    // The folders are there after the first write: made only when missing.
    if (fd < 0 && errno == ENOENT && pad.has_parent_path()) {
        if (int e = maak_mappen(pad.parent_path(), d)) return std::unexpected(fout_van(e));
        fd = d.open_schrijven(tijdelijk.c_str());
    }
    if (fd < 0 && errno != ENOENT) {
        int e = errno;
        if (!ruim_vreemde_op(tijdelijk)) return std::unexpected(fout_van(e));
        fd = d.open_schrijven(tijdelijk.c_str());
    }
    if (fd < 0) return std::unexpected(fout_van(errno));
    // A failed write takes its temporary file with it: on a full disk an
    // empty or half file would otherwise stay beside the data file.
    auto weg = [&](int e) -> std::unexpected<std::error_code> {
        ::unlink(tijdelijk.c_str());
        return std::unexpected(fout_van(e));
    };
    auto mislukt = [&](int e) -> std::unexpected<std::error_code> {
        d.sluit(fd);
        return weg(e);
    };

    std::vector<iovec> rest;
    rest.reserve(delen.size());
    for (std::string_view deel : delen)
        if (!deel.empty()) rest.push_back(iovec{const_cast<char*>(deel.data()), deel.size()});
    // A write may stop anywhere, even inside a part: go on from that byte.
    for (std::size_t i = 0; i < rest.size();) {
        int aantal = static_cast<int>(std::min<std::size_t>(rest.size() - i, IOV_MAX));
        ssize_t n = d.schrijf(fd, &rest[i], aantal);
        if (n < 0) {
            if (errno == EINTR) continue;
            return mislukt(errno);
        }
        if (n == 0) return mislukt(EIO);
        auto over = static_cast<std::size_t>(n);
        for (; i < rest.size() && over >= rest[i].iov_len; ++i) over -= rest[i].iov_len;
        if (over > 0) {
            if (i == rest.size()) return mislukt(EIO);  // more written than asked: never trust the file
            rest[i].iov_base = static_cast<char*>(rest[i].iov_base) + over;
            rest[i].iov_len -= over;
        }
    }
    while (d.synchroniseer(fd) != 0)
        if (errno != EINTR) return mislukt(errno);
    if (d.sluit(fd) != 0) return weg(errno);
    if (d.hernoem(tijdelijk.c_str(), pad.c_str()) != 0) return weg(errno);
    return {};
}

// ---- reading ----

LeesUitslag lees_bestand(const fs::path& pad) {
    // Without blocking: a FIFO or device put in the file's place must not hold
    // start-up for ever. Only a regular file is ours to read.
    basis::Bestandsgreep fd(::open(pad.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd) {
        if (errno == ENOENT) return lees::Afwezig{};
        return lees::Onleesbaar{fout_van(errno).message()};
    }
    struct stat st {};
    if (::fstat(fd.fd(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return lees::Onleesbaar{"geen gewoon bestand"};
    }
    auto te_groot = [] { return lees::Onleesbaar{basis::vul("groter dan {} bytes", max_opslag_grootte)}; };
    if (static_cast<std::uintmax_t>(st.st_size) > max_opslag_grootte) return te_groot();
    std::string inhoud;
    if (st.st_size > 0) inhoud.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.fd(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return lees::Onleesbaar{fout_van(errno).message()};
        }
        if (n == 0) break;
        inhoud.append(buf, static_cast<std::size_t>(n));
        if (inhoud.size() > max_opslag_grootte) return te_groot();  // grew while being read
    }
    fd.sluit();

    if (!is_utf8(inhoud)) return lees::Onleesbaar{"stream did not contain valid UTF-8"};
    auto bestand = bestand_uit_tekst(inhoud);
    if (!bestand) return lees::Onleesbaar{std::move(bestand.error())};
    if (bestand->voorkeuren.slotToken.empty()) return lees::Onleesbaar{"er staat geen opslag van Zindra in"};
    return lees::Gelezen{std::move(*bestand)};
}

namespace {

// A temporary file that a write killed before its end left behind (a kill
// on a full disk leaves an empty one): nothing reads it, so it goes at start.
// Anything but a regular file stays for the first write to clear.
void ruim_tijdelijk_op(fs::path pad) {
    pad.replace_extension("tmp");
    struct stat st {};
    if (::lstat(pad.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (::unlink(pad.c_str()) == 0)
        basis::log_info(doel, "{} bleef achter van een onderbroken schrijfbeurt en is weggehaald", pad);
}

}  // namespace

Geladen laad_opslag(const fs::path& datamap, const std::optional<fs::path>& reservemap,
                    const std::optional<std::string>& profiel, basis::Tijdbron& tijd) {
    Geladen g;
    g.paden = maak_paden(datamap, reservemap, profiel);
    ruim_tijdelijk_op(g.paden.hoofdpad);
    if (g.paden.reservepad) ruim_tijdelijk_op(*g.paden.reservepad);

    auto hoofd = lees_bestand(g.paden.hoofdpad);
    if (auto* gelezen = std::get_if<lees::Gelezen>(&hoofd)) {
        g.bestand = std::move(gelezen->bestand);
        return g;
    }
    if (auto* kapot = std::get_if<lees::Onleesbaar>(&hoofd)) {
        basis::log_fout(doel, "opslag onleesbaar: {}", kapot->reden);
        std::int64_t ms = tijd.systeem_ms();
        std::int64_t seconden = ms < 0 ? 0 : ms / 1000;
        fs::path opzij;
        if (zet_opzij(g.paden.hoofdpad, seconden, opzij))
            basis::log_fout(doel, "opzij gezet als {}", opzij);
        else
            basis::log_fout(doel, "opzij zetten mislukt ({}); het bestand blijft staan tot er weer bewaard wordt",
                     fout_van(errno).message());
    }

    if (g.paden.reservepad) {
        auto reserve = lees_bestand(*g.paden.reservepad);
        if (auto* gelezen = std::get_if<lees::Gelezen>(&reserve)) {
            basis::log_waarschuwing(doel, "de opslag is teruggezet uit de reservekopie");
            g.bestand = std::move(gelezen->bestand);
            g.hersteld = true;
            return g;
        }
        if (auto* kapot = std::get_if<lees::Onleesbaar>(&reserve))
            basis::log_fout(doel, "ook de reservekopie is onleesbaar ({}); opnieuw begonnen", kapot->reden);
    }

    g.bestand = standaard_bestand();
    g.vers = true;
    return g;
}

// ---- completing ----

bool slot_token_bruikbaar(std::string_view token) {
    if (token.size() < 32) return false;
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string nieuw_slot_token() {
    if (sodium_init() < 0) std::abort();  // no random source: nothing safe to do
    unsigned char ruw[16];
    randombytes_buf(ruw, sizeof ruw);
    char hex[sizeof ruw * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, ruw, sizeof ruw);
    return std::string(hex, sizeof ruw * 2);
}

std::string knip_computernaam(std::string_view naam) {
    auto wit = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!naam.empty() && wit(naam.front())) naam.remove_prefix(1);
    while (!naam.empty() && wit(naam.back())) naam.remove_suffix(1);
    // A name from the OS may be cut mid-character: repair first, then count
    // characters, not bytes.
    std::string heel = kern::herstel_utf8(naam);
    std::size_t tekens = 0, i = 0;
    for (; i < heel.size(); ++i) {
        if ((static_cast<unsigned char>(heel[i]) & 0xC0) == 0x80) continue;
        if (tekens == 40) break;
        ++tekens;
    }
    heel.resize(i);
    return heel;
}

void vul_aan(Geladen& geladen, std::string_view computernaam) {
    if (geladen.vers) {
        std::string naam = knip_computernaam(computernaam);
        if (!naam.empty()) geladen.bestand.voorkeuren.apparaatNaam = std::move(naam);
    }
    if (!slot_token_bruikbaar(geladen.bestand.voorkeuren.slotToken))
        geladen.bestand.voorkeuren.slotToken = nieuw_slot_token();
}

}  // namespace zindra::app::opslag
