/*
 * Works out from /proc which program a process runs, and links it to a desktop entry, a browser
 * engine or the system's list of browsers. An engine is recognised by the names of mapped files;
 * whether a Chromium build is a browser is then read from inside the program file itself. The
 * desktop entries and the browser list are refreshed at most once per 30 s, under a lock that the
 * public methods take before calling the private helpers. A process that is gone or cannot be read
 * gives none or false, not an error.
 */
#include "platform/linux/wachter_identiteit.hpp"

#include "platform/procbestand.hpp"
#include "platform/linux/sessieproces.hpp"

#include <elf.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>

namespace zindra::platform::linuxos {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Shared by the desktop entries and the browser list: a program installed just after a refresh can
// stay unnoticed for this long.
constexpr auto register_geldig = 30s;

std::string lees_bestand(const fs::path& pad, std::size_t max = 1 << 20) { return lees_procbestand(pad.string(), max); }

std::string_view basisnaam(std::string_view pad) {
    auto p = pad.rfind('/');
    return p == std::string_view::npos ? pad : pad.substr(p + 1);
}

// A path that cannot be resolved is returned as given, so a file that no longer exists can still
// be compared by its spelling.
std::string echt_pad(const std::string& pad) {
    std::error_code fout;
    auto p = fs::canonical(pad, fout);
    return fout ? pad : p.string();
}

// The value of one NAME=value entry of /proc/PID/environ.
std::optional<std::string> omgeving(std::int32_t pid, std::string_view naam) {
    return omgevingswaarde(lees_bestand("/proc/" + std::to_string(pid) + "/environ"), naam);
}

// The application id of a Flatpak sandbox, from the file Flatpak puts in its root.
std::optional<std::string> flatpak_id(std::int32_t pid) {
    auto tekst = lees_bestand("/proc/" + std::to_string(pid) + "/root/.flatpak-info", 64 * 1024);
    std::istringstream in(tekst);
    std::string regel;
    bool in_app = false;
    while (std::getline(in, regel)) {
        // Other groups of this file may have a name key too, so the key counts only between the
        // [Application] heading and the next one.
        if (regel.starts_with('[')) {
            in_app = regel == "[Application]";
            continue;
        }
        if (in_app && regel.starts_with("name=")) return regel.substr(5);
    }
    return std::nullopt;
}

}  // namespace

Bureaubladregister::Bureaubladregister(std::vector<std::string> exportmappen)
    : exportmappen_(std::move(exportmappen)) {}

// GIO keeps its own cache of the desktop's entries; asking it anew now and
// then picks up what was installed since.
void Bureaubladregister::ververs() {
    // The caller holds slot_, because items_ is replaced here. The steady clock keeps a changed
    // wall clock from stretching or cutting the interval.
    auto nu = std::chrono::steady_clock::now();
    if (gelezen_ && nu - *gelezen_ < register_geldig) return;
    gelezen_ = nu;
    items_ = gio::alle_apps(exportmappen_);
}

std::optional<Bureaubladitem> Bureaubladregister::zoek(std::string_view id) {
    std::lock_guard slot(slot_);
    ververs();
    // The entry is copied out, so the caller's result stays valid when a later refresh replaces
    // the list.
    for (const auto& i : items_)
        if (i.id == id) return i;
    return std::nullopt;
}

std::optional<Bureaubladitem> Bureaubladregister::van_proces(std::int32_t pid,
                                                              const std::optional<std::string>& uitvoerbaar,
                                                              const std::optional<std::string>& vensterklasse) {
    // Launched by GIO: the record names the entry, but children inherit it,
    // so it counts only for the process that was launched.
    auto gio_pad = omgeving(pid, "GIO_LAUNCHED_DESKTOP_FILE");
    auto gio_pid = omgeving(pid, "GIO_LAUNCHED_DESKTOP_FILE_PID");
    auto flatpak = flatpak_id(pid);

    // The /proc reads above are done before locking, so they do not hold up other threads.
    std::lock_guard slot(slot_);
    ververs();
    // The evidence is tried from strong to weak: launch record, sandbox id, window class,
    // executable. If process 42 was launched and starts child 57, the child inherits the value 42,
    // which differs from 57, so the record is passed over for the child.
    if (gio_pad && gio_pid && *gio_pid == std::to_string(pid))
        for (const auto& i : items_)
            if (i.pad == *gio_pad) return i;
    if (flatpak) {
        for (const auto& i : items_)
            if (i.id == *flatpak) return i;
        // A sandbox without a matching entry is still identified by its own id; going on would let
        // the window class, which can be set freely, decide instead.
        Bureaubladitem sandbox;
        sandbox.id = sandbox.naam = *flatpak;
        return sandbox;
    }
    if (vensterklasse && !vensterklasse->empty()) {
        // The lengths are compared first because the comparison stops after the entry's length:
        // without that, an entry with class "code" would match a window of class "Code-extra". The
        // whole list is searched on class before ids are tried, so an exact class wins over an id
        // earlier in the list.
        for (const auto& i : items_)
            if (!i.vensterklasse.empty() && i.vensterklasse.size() == vensterklasse->size() &&
                g_ascii_strncasecmp(i.vensterklasse.c_str(), vensterklasse->c_str(), i.vensterklasse.size()) == 0)
                return i;
        for (const auto& i : items_)
            if (gio::zelfde_desktop_id(i.id, *vensterklasse)) return i;
    }
    if (uitvoerbaar) return zoek_programma(*uitvoerbaar);
    return std::nullopt;
}

std::optional<Bureaubladitem> Bureaubladregister::van_programma(const std::string& uitvoerbaar) {
    std::lock_guard slot(slot_);
    ververs();
    return zoek_programma(uitvoerbaar);
}

std::optional<Bureaubladitem> Bureaubladregister::zoek_programma(const std::string& uitvoerbaar) const {
    // The caller holds slot_. Three passes go from precise to loose, each over the whole list: the
    // id equals the file name, the resolved paths are equal, the file names are equal.
    auto naam = basisnaam(uitvoerbaar);
    for (const auto& i : items_)
        if (i.id == naam) return i;
    auto echt = echt_pad(uitvoerbaar);
    // Both sides are resolved, so an entry that names a symbolic link matches the file behind it.
    // Entries with a bare command name have no path to resolve and are left to the next pass.
    for (const auto& i : items_)
        if (!i.programma.empty() && i.programma.starts_with('/') && echt_pad(i.programma) == echt) return i;
    // Directories are ignored here, so of several programs with the same file name the first in
    // the list wins.
    for (const auto& i : items_)
        if (!i.programma.empty() && basisnaam(i.programma) == naam) return i;
    return std::nullopt;
}

// Collects clues in one pass over the mapped files and decides only afterwards, so the order of
// the lines does not matter. The second value of the result tells whether the browser's own part
// was found as well. An empty text gives an empty result.
Motorvondst motor_uit_maps(std::string_view maps) {
    bool pak = false, icu = false, epiphany = false;
    std::optional<Webmotor> bibliotheek;
    // Gecko's folder, and the folders whose browser/omni.ja is mapped: the
    // browser's own part of Firefox (its window, address field and tabs),
    // which it cannot run without and the other programs on Gecko (mail,
    // calendars) do not carry.
    std::optional<std::string_view> gecko;
    // These views point into the caller's text and are used only within this call.
    std::vector<std::string_view> browserdelen;
    std::size_t begin = 0;
    while (begin < maps.size()) {
        auto eind = maps.find('\n', begin);
        if (eind == std::string_view::npos) eind = maps.size();
        auto regel = maps.substr(begin, eind - begin);
        begin = eind + 1;
        // Anonymous memory and entries such as [heap] have no slash. The columns before the path
        // contain none either, so the first slash starts the path, spaces included.
        auto slash = regel.find('/');
        if (slash == std::string_view::npos) continue;
        auto pad = regel.substr(slash);
        auto naam = basisnaam(pad);
        auto map = pad.substr(0, pad.size() - naam.size());
        if (naam.starts_with("libxul.so")) gecko = map;
        // The folder keeps its final slash. For /usr/lib/x/browser/omni.ja it is
        // /usr/lib/x/browser/, and cutting the 8 characters of "browser/" leaves /usr/lib/x/, the
        // same form as the folder stored for libxul.so.
        if (naam == "omni.ja" && map.ends_with("/browser/"))
            browserdelen.push_back(map.substr(0, map.size() - std::string_view("browser/").size()));
        if (naam.starts_with("libwebkit2gtk-") || naam.starts_with("libwebkitgtk-") || naam.starts_with("libWPEWebKit-"))
            bibliotheek = Webmotor::WebKit;
        else if (naam.starts_with("libQt5WebEngineCore.so") || naam.starts_with("libQt6WebEngineCore.so") ||
                 naam == "libcef.so")
            bibliotheek = bibliotheek.value_or(Webmotor::Chromium);
        epiphany = epiphany || naam == "libephymain.so";
        // A program with Chromium built in maps no engine library, so it is known by its data
        // files. Both must be present; one alone decides nothing.
        pak = pak || naam == "resources.pak" || naam == "qtwebengine_resources.pak";
        icu = icu || naam == "icudtl.dat";
    }
    // The browser part must lie under the same folder as the engine library; an omni.ja of another
    // installation does not make this program a browser.
    if (gecko) return {Webmotor::Gecko, std::ranges::find(browserdelen, *gecko) != browserdelen.end()};
    if (bibliotheek == Webmotor::WebKit) return {Webmotor::WebKit, epiphany};
    // Mapped names do not tell a Chromium browser from a program that embeds the engine, hence
    // false here; Bouwkenner looks inside the program file for that.
    if (bibliotheek || (pak && icu)) return {Webmotor::Chromium, false};
    return {};
}

std::optional<Motorvondst> motor_van(std::int32_t pid) {
    auto maps = lees_bestand("/proc/" + std::to_string(pid) + "/maps", procbestand_heel);
    if (maps.empty()) return std::nullopt;  // a kernel thread, or not ours to read
    return motor_uit_maps(maps);
}

namespace {

// The class name Chromium's views give its address field.
constexpr std::string_view chromium_adresbalk = "OmniboxViewViews";

// Owns the descriptor, so each early return closes it. Keep one instance per descriptor, as each
// instance closes what it holds.
struct Leesgreep {
    int fd;
    ~Leesgreep() {
        if (fd >= 0) ::close(fd);
    }
};

// A short read counts as failure, so callers never use a half-filled structure. pread leaves the
// file position alone, which lets several readers share one descriptor.
bool lees_op(int fd, void* doel, std::size_t n, std::uint64_t plek) {
    return ::pread(fd, doel, n, static_cast<off_t>(plek)) == static_cast<ssize_t>(n);
}

// What a 64-bit ELF file's program headers say of it: a program names the
// loader that runs it (PT_INTERP); a library names itself (DT_SONAME), and
// the loader does neither.
struct Elfsoort {
    bool elf = false;
    bool vraagt_lader = false;
    bool bibliotheek = false;
};

Elfsoort elfsoort(int fd) {
    Elf64_Ehdr kop{};
    Elfsoort uit;
    // The headers are read straight into an array of structures, so their size in the file must
    // match. The count comes from the file too; the limit of 256 keeps the buffer to 256 x 56
    // bytes, 14 KiB.
    if (!lees_op(fd, &kop, sizeof kop, 0) || std::memcmp(kop.e_ident, ELFMAG, SELFMAG) != 0 ||
        kop.e_ident[EI_CLASS] != ELFCLASS64 || kop.e_phentsize != sizeof(Elf64_Phdr) || kop.e_phnum > 256)
        return uit;
    uit.elf = true;
    std::vector<Elf64_Phdr> koppen(kop.e_phnum);
    if (!lees_op(fd, koppen.data(), koppen.size() * sizeof(Elf64_Phdr), kop.e_phoff)) return uit;
    for (const auto& k : koppen) {
        if (k.p_type == PT_INTERP) uit.vraagt_lader = true;
        // The size comes from the file, so it is bounded before allocating: 64 KiB holds 4096
        // entries of 16 bytes.
        if (k.p_type != PT_DYNAMIC || k.p_filesz > (64u << 10)) continue;
        std::vector<Elf64_Dyn> dyn(k.p_filesz / sizeof(Elf64_Dyn));
        if (!lees_op(fd, dyn.data(), dyn.size() * sizeof(Elf64_Dyn), k.p_offset)) continue;
        for (const auto& d : dyn) {
            // DT_NULL ends the table; what follows in the section is not an entry.
            if (d.d_tag == DT_NULL) break;
            if (d.d_tag == DT_SONAME) uit.bibliotheek = true;
        }
    }
    return uit;
}

// The path can be filled while the descriptor is -1, when the link could be read but the file not
// opened. Callers therefore test the descriptor, not the path.
struct Programma {
    std::string pad;
    int fd = -1;
};

// The program a process runs. Its executable, except where that is the
// dynamic loader run as a command (`ld.so PROGRAM`): the kernel then names
// the loader, and the program is the mapped file that asks for a loader and
// is no library. The descriptor is the caller's to close; -1 when the
// process is gone.
Programma programma_van(std::int32_t pid) {
    auto map = "/proc/" + std::to_string(pid);
    Programma uit;
    std::error_code fout;
    uit.pad = fs::read_symlink(map + "/exe", fout).string();
    if (fout) return uit;
    // Opened through the /proc link and not by the path just read, since another file may stand at
    // that path by now.
    uit.fd = ::open((map + "/exe").c_str(), O_RDONLY | O_CLOEXEC);
    if (uit.fd < 0) return uit;
    auto soort = elfsoort(uit.fd);
    // An ordinary dynamically linked program is done here. What goes on is the loader itself or a
    // statically linked program; for the latter the search below normally finds nothing and the
    // program itself is returned.
    if (!soort.elf || soort.vraagt_lader) return uit;
    struct stat zelf{};
    if (::fstat(uit.fd, &zelf) != 0) return uit;
    std::istringstream in(lees_bestand(map + "/maps", procbestand_heel));
    std::string regel;
    // Starts with the executable's own inode, so it is not examined again, and grows so that each
    // further inode is considered once.
    std::vector<std::uint64_t> gezien{static_cast<std::uint64_t>(zelf.st_ino)};
    while (std::getline(in, regel)) {
        // address perms offset dev inode path
        std::istringstream velden(regel);
        std::string adres, rechten, plek, apparaat;
        std::uint64_t inode = 0;
        // Inode 0 is memory without a file. Only a mapping from the start of a file counts, so
        // offset 00000000 passes and 00028000 is skipped.
        if (!(velden >> adres >> rechten >> plek >> apparaat >> inode) || inode == 0 ||
            plek.find_first_not_of('0') != std::string::npos || std::ranges::find(gezien, inode) != gezien.end())
            continue;
        gezien.push_back(inode);
        // Taken from the whole line, because reading it as a field would cut a path at its first
        // space.
        auto slash = regel.find('/');
        if (slash == std::string::npos || regel.ends_with(" (deleted)")) continue;
        std::string pad = regel.substr(slash);
        int fd = ::open(pad.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st{};
        auto s = elfsoort(fd);
        // The path may hold a newer file than the one mapped, so the inode of the opened file must
        // equal the one in the line.
        if (::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_ino) == inode && s.vraagt_lader &&
            !s.bibliotheek) {
            ::close(uit.fd);
            // The loader's descriptor has just been closed; the caller now owns that of the
            // program found.
            return {std::move(pad), fd};
        }
        ::close(fd);
    }
    return uit;
}

// Where the read-only data of a 64-bit ELF file lies; none for another file.
std::optional<std::pair<std::uint64_t, std::uint64_t>> rodata_van(int fd) {
    Elf64_Ehdr kop{};
    // The index of the name section must lie below the section count, which also refuses a file
    // without sections, so the lookup below stays within the array. At most 4096 headers of 64
    // bytes are read, 256 KiB.
    if (!lees_op(fd, &kop, sizeof kop, 0) || std::memcmp(kop.e_ident, ELFMAG, SELFMAG) != 0 ||
        kop.e_ident[EI_CLASS] != ELFCLASS64 || kop.e_shentsize != sizeof(Elf64_Shdr) || kop.e_shstrndx >= kop.e_shnum ||
        kop.e_shnum > 4096)
        return std::nullopt;
    std::vector<Elf64_Shdr> secties(kop.e_shnum);
    if (!lees_op(fd, secties.data(), secties.size() * sizeof(Elf64_Shdr), kop.e_shoff)) return std::nullopt;
    const auto& namen = secties[kop.e_shstrndx];
    // Another size taken from the file, bounded to 1 MiB before allocating.
    if (namen.sh_size > (1u << 20)) return std::nullopt;
    std::string tabel(namen.sh_size, '\0');
    if (!lees_op(fd, tabel.data(), tabel.size(), namen.sh_offset)) return std::nullopt;
    for (const auto& s : secties) {
        // A name offset outside the table is skipped. Inside it, the string's own closing zero
        // ends even a last name that lacks one.
        if (s.sh_name >= tabel.size() || s.sh_type != SHT_PROGBITS) continue;
        if (std::string_view(tabel.c_str() + s.sh_name) == ".rodata") return std::pair{s.sh_offset, s.sh_size};
    }
    return std::nullopt;
}

}  // namespace

// Searches the read-only data where that section can be found, and otherwise the whole file from
// its first byte.
bool elf_draagt(int fd, std::string_view merk) {
    std::uint64_t begin = 0, lengte = 0;
    if (auto r = rodata_van(fd)) {
        std::tie(begin, lengte) = *r;
    } else {
        struct stat st{};
        if (::fstat(fd, &st) != 0) return false;
        lengte = static_cast<std::uint64_t>(st.st_size);
    }
    // In pieces that overlap by the mark's length, so none is cut in two.
    constexpr std::size_t stuk = 4 << 20;
    // With the 16-character mark the buffer is 4194304 + 16 bytes, while the next piece starts at
    // 4194304. A mark starting at byte 4194300 crosses that border but still lies whole in the
    // first piece.
    std::string buffer(stuk + merk.size(), '\0');
    const std::boyer_moore_horspool_searcher zoeker(merk.begin(), merk.end());
    for (std::uint64_t plek = 0; plek < lengte; plek += stuk) {
        auto n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), lengte - plek));
        auto gelezen = ::pread(fd, buffer.data(), n, static_cast<off_t>(begin + plek));
        // An error, or a file that ends before the stated length, ends the search as not found.
        if (gelezen <= 0) return false;
        auto eind = buffer.begin() + gelezen;
        if (std::search(buffer.begin(), eind, zoeker) != eind) return true;
    }
    return false;
}

bool Bouwkenner::is_chromium_browser(std::int32_t pid) {
    // The file the process runs, also when it was renamed or removed since.
    Leesgreep exe{programma_van(pid).fd};
    struct stat st{};
    if (exe.fd < 0 || ::fstat(exe.fd, &st) != 0) return false;
    // Device, inode, size and change time identify the file's contents: an update in place alters
    // the change time, so the file is searched again and the old answer is not reused.
    auto sleutel = std::tuple{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                              static_cast<std::int64_t>(st.st_size),
                              static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
    {
        std::lock_guard s(slot_);
        if (auto it = gezien_.find(sleutel); it != gezien_.end()) return it->second;
    }
    // The lock is not held during the search, which may read many megabytes. Two threads may then
    // search the same file at once; they store their answer under the same key.
    bool browser = elf_draagt(exe.fd, chromium_adresbalk);
    std::lock_guard s(slot_);
    // Keeps the memory bounded. Emptying the map costs no more than searching a file again when it
    // is next asked about.
    if (gezien_.size() >= 64) gezien_.clear();
    gezien_[sleutel] = browser;
    return browser;
}

bool is_webbrowser(const Bureaubladitem& item) {
    // Whole items are compared: "Network;WebBrowser;" matches at its second item, while
    // "X-WebBrowser;" does not. A last item without a semicolon is compared too, before the loop
    // ends.
    std::string_view rest = item.categorieen;
    while (!rest.empty()) {
        auto punt = rest.find(';');
        if (rest.substr(0, punt) == "WebBrowser") return true;
        if (punt == std::string_view::npos) break;
        rest.remove_prefix(punt + 1);
    }
    return false;
}

std::vector<std::string> alternatieven_uit(std::string_view tekst) {
    std::vector<std::string_view> regels;
    std::size_t begin = 0;
    // The bound includes the end of the text, so a text that ends in a newline, or is empty, still
    // yields a final empty line.
    while (begin <= tekst.size()) {
        auto eind = tekst.find('\n', begin);
        if (eind == std::string_view::npos) eind = tekst.size();
        regels.push_back(tekst.substr(begin, eind - begin));
        begin = eind + 1;
    }
    // The mode, the link and its followers' names and links, an empty line,
    // then each candidate: its path, its priority, its followers' paths.
    std::vector<std::string> uit;
    auto leeg = std::ranges::find(regels, std::string_view());
    // Only a path followed directly by a whole number is a candidate. Of the lines "/usr/bin/a",
    // "50", "/usr/share/man/a.1" and an empty one, the first is kept; the third is a follower's
    // path, as no number comes after it.
    for (auto it = leeg; it != regels.end() && std::next(it) != regels.end(); ++it) {
        auto pad = *it, prioriteit = *std::next(it);
        if (pad.starts_with('/') && !prioriteit.empty() &&
            prioriteit.find_first_not_of("-0123456789") == std::string_view::npos)
            uit.emplace_back(pad);
    }
    return uit;
}

void Systeembrowsers::ververs() {
    // The caller holds slot_, as programmas_ is rebuilt here.
    auto nu = std::chrono::steady_clock::now();
    if (gelezen_ && nu - *gelezen_ < register_geldig) return;
    gelezen_ = nu;
    std::vector<std::int64_t> standen;
    std::vector<fs::path> lijsten{map_ / "x-www-browser", map_ / "gnome-www-browser"};
    for (const auto& l : lijsten) {
        struct stat st{};
        // A missing file gets -1, so its appearing or disappearing counts as a change just like an
        // edit.
        standen.push_back(::stat(l.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                                                            st.st_mtim.tv_nsec
                                                      : -1);
    }
    // With both times unchanged, the programs resolved earlier stay in use and no list is read or
    // resolved again.
    if (standen == standen_) return;
    standen_ = std::move(standen);
    programmas_.clear();
    // Both lists go into one collection. A program named in both appears twice, which does no harm
    // since only its presence is tested.
    for (const auto& l : lijsten)
        for (const auto& p : alternatieven_uit(lees_bestand(l, 64 * 1024))) programmas_.push_back(echt_pad(p));
}

bool Systeembrowsers::draait_een(std::int32_t pid, const std::optional<std::string>& uitvoerbaar) {
    std::vector<std::string> kandidaten;
    if (uitvoerbaar) kandidaten.push_back(echt_pad(*uitvoerbaar));
    // An interpreter started on a script (#!): the script follows the
    // interpreter's options on its command line.
    auto regel = lees_bestand("/proc/" + std::to_string(pid) + "/cmdline", 64 * 1024);
    // Starts at the zero after the first argument, the interpreter's own name. For "python3",
    // "-u", "/usr/bin/x" the option is skipped, the path becomes a candidate and the loop stops.
    // The first argument that is no option ends the search even when it is not an absolute path,
    // and at most four are looked at.
    std::size_t begin = regel.find('\0');
    for (int n = 0; begin != std::string::npos && begin + 1 < regel.size() && n < 4; ++n) {
        auto eind = regel.find('\0', begin + 1);
        std::string arg = regel.substr(begin + 1, eind == std::string::npos ? std::string::npos : eind - begin - 1);
        begin = eind;
        if (arg.starts_with('-')) continue;
        if (arg.starts_with('/')) kandidaten.push_back(echt_pad(arg));
        break;
    }
    // Taken only now, so that reading /proc and resolving the candidates happens outside the lock.
    std::lock_guard s(slot_);
    ververs();
    return std::ranges::any_of(kandidaten, [&](const std::string& k) { return std::ranges::find(programmas_, k) != programmas_.end(); });
}

namespace {

// Field `n` (counted from 1, as in proc(5)) of /proc/PID/stat.
std::optional<std::string> stat_veld(std::int32_t pid, int n) {
    auto tekst = lees_bestand("/proc/" + std::to_string(pid) + "/stat", 4096);
    auto veld = platform::stat_veld(tekst, n);
    if (!veld) return std::nullopt;
    return std::string(*veld);
}

}  // namespace

std::optional<std::string> uitvoerbaar_van(std::int32_t pid) {
    auto p = programma_van(pid);
    // Without an opened file there is no answer, even where the path itself could be read.
    if (p.fd < 0) return std::nullopt;
    ::close(p.fd);
    return std::move(p.pad);
}

std::optional<std::int32_t> ouder_van(std::int32_t pid) {
    auto veld = stat_veld(pid, 4);  // PPID
    if (!veld) return std::nullopt;
    // The conversion throws on text that is no number or does not fit; both become none.
    try {
        return std::stoi(*veld);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::uint64_t> starttijd(std::int32_t pid) {
    auto veld = stat_veld(pid, 22);  // starttime
    if (!veld) return std::nullopt;
    try {
        return std::stoull(*veld);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<double> leeftijd(std::int32_t pid) {
    auto start = starttijd(pid);
    if (!start) return std::nullopt;
    timespec ts{};
    // The start time counts clock ticks since boot, so it is set against the clock that also runs
    // from boot and includes time asleep. At 100 ticks per second a start of 12000 is 120 s; read
    // at 150 s, the age is 30 s.
    clock_gettime(CLOCK_BOOTTIME, &ts);
    double nu = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    return nu - static_cast<double>(*start) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace zindra::platform::linuxos
