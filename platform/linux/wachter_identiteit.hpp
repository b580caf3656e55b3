// Who a running process is, for the guard: its desktop entry and its web
// engine. The desktop-file id (without ".desktop") is the application's id on
// Linux and the entry's Name its display name. A process is matched by what
// launched it (GIO's launch record, a Flatpak sandbox), then by its window
// class (StartupWMClass), then by its executable. The launch record, the
// window class, the executable's name and the user's own desktop entries are
// the user's to set, so whether a process is a browser is decided first by
// what it mapped and runs (motor_van, Bouwkenner): a browser's own build is a
// browser under any name. A program built on the engine is a browser only by
// what it shows (a browser's address field) or by an entry that calls it one;
// either can only make it more of a browser, never less.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/diensten.hpp"
#include "platform/linux/gio_apps.hpp"

namespace zindra::platform::linuxos {

// An installed application as GIO reads its desktop entry.
using Bureaubladitem = gio::DesktopApp;

class Bureaubladregister {
public:
    // The desktop's entries, shown or not, and those in the Flatpak and Snap
    // export folders (gio::standaard_exportmappen).
    explicit Bureaubladregister(std::vector<std::string> exportmappen);

    std::optional<Bureaubladitem> zoek(std::string_view id);
    // The entry of a running process, given its executable and window class.
    std::optional<Bureaubladitem> van_proces(std::int32_t pid, const std::optional<std::string>& uitvoerbaar,
                                             const std::optional<std::string>& vensterklasse);
    // The entry of an executable alone: its file name as the id, or an entry
    // whose program is that file.
    std::optional<Bureaubladitem> van_programma(const std::string& uitvoerbaar);

private:
    void ververs();
    std::optional<Bureaubladitem> zoek_programma(const std::string& uitvoerbaar) const;
    std::mutex slot_;
    std::vector<std::string> exportmappen_;
    std::vector<Bureaubladitem> items_;
    std::optional<std::chrono::steady_clock::time_point> gelezen_;
};

// The web engine among the files a process mapped, and whether those files
// are a browser's own build of it: Firefox's browser part (browser/omni.ja
// beside Gecko's libxul, which mail and calendar programs on Gecko lack),
// Epiphany's own library beside WebKitGTK. Chromium's resource
// packs, libcef and Qt WebEngine are mapped alike by Chromium's browsers and
// by the programs built on them: there the executable decides (Bouwkenner).
struct Motorvondst {
    Webmotor motor = Webmotor::Geen;
    bool browserbouw = false;
    bool operator==(const Motorvondst&) const = default;
};
// None when the map cannot be read.
std::optional<Motorvondst> motor_van(std::int32_t pid);
// Reads the engine from the text of a /proc/PID/maps.
Motorvondst motor_uit_maps(std::string_view maps);

// Whether a process runs a Chromium browser's own build: its executable
// carries the class of Chromium's address field, which the programs built on
// the engine (Electron, CEF, Qt WebEngine) leave out. A renamed copy is the
// same file, and one started through the dynamic loader is read as the
// program the loader loaded; each file is read once (by device, inode, size
// and change time).
class Bouwkenner {
public:
    bool is_chromium_browser(std::int32_t pid);

private:
    std::mutex slot_;
    std::map<std::tuple<std::uint64_t, std::uint64_t, std::int64_t, std::int64_t>, bool> gezien_;
};
// Whether the open ELF file's read-only data (the whole file where it names
// no such section) holds `merk`.
bool elf_draagt(int fd, std::string_view merk);
// Whether an entry names a web browser (its Categories hold WebBrowser).
bool is_webbrowser(const Bureaubladitem& item);

// The system's own list of web browsers: the programs registered for the
// alternatives x-www-browser and gnome-www-browser (Debian's, in
// /var/lib/dpkg/alternatives), which only the administrator sets. A browser
// without a desktop entry (surf) is known by it, and one run as a script by
// its interpreter (qutebrowser under python3) by that script. Read again
// when a list changed, at most every 30 seconds.
class Systeembrowsers {
public:
    explicit Systeembrowsers(std::filesystem::path map = "/var/lib/dpkg/alternatives") : map_(std::move(map)) {}
    // Whether the process runs one of them: its program, or the script
    // its interpreter was started on.
    bool draait_een(std::int32_t pid, const std::optional<std::string>& uitvoerbaar);

private:
    void ververs();
    std::mutex slot_;
    std::filesystem::path map_;
    std::vector<std::string> programmas_;  // resolved paths
    std::optional<std::chrono::steady_clock::time_point> gelezen_;
    std::vector<std::int64_t> standen_;  // the lists' change times at the last read
};
// The candidates of one alternatives file (its text): the paths that stand
// on a line of their own, followed by their priority.
std::vector<std::string> alternatieven_uit(std::string_view tekst);

// The resolved path of the process's executable; none when it is gone or may
// not be read (another user's, unless this process is root). Whether the
// process is this session's at all is sessieproces.hpp's to say.
std::optional<std::string> uitvoerbaar_van(std::int32_t pid);
// The parent's process id.
std::optional<std::int32_t> ouder_van(std::int32_t pid);
// The process's start in clock ticks since boot (/proc/PID/stat), to tell a
// reused pid from the process it was; none when the process is gone.
std::optional<std::uint64_t> starttijd(std::int32_t pid);
// Seconds since the process started.
std::optional<double> leeftijd(std::int32_t pid);

}  // namespace zindra::platform::linuxos
