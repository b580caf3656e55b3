// Who a running process is, for the guard: its desktop entry and its web
// engine. The desktop-file id (without ".desktop") is the application's id on
// Linux and the entry's Name its display name. A process is matched by what
// launched it (GIO's launch record, a Flatpak sandbox), then by its window
// class (StartupWMClass), then by its executable. The launch record and the
// window class are the user's to set, so whether a process is a browser is
// decided by what it mapped (webmotor_van) and by the entry its executable
// alone gives (van_programma), never by those two.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/diensten.hpp"
#include "platform/linux/gio_apps.hpp"

namespace zindra::platform::linux_bureau {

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

// The web engine among the files the process mapped: Gecko's libxul,
// Chromium's resource packs (also Electron and embedded Chromium), a WebKit
// library; Geen when none, none when the map cannot be read.
std::optional<Webmotor> webmotor_van(std::int32_t pid);
// Reads the engine from the text of a /proc/PID/maps.
Webmotor webmotor_uit_maps(std::string_view maps);
// Whether an entry names a web browser (its Categories hold WebBrowser).
bool is_webbrowser(const Bureaubladitem& item);

// The resolved path of the process's executable; none when it is gone or not ours.
std::optional<std::string> uitvoerbaar_van(std::int32_t pid);
// The parent's process id.
std::optional<std::int32_t> ouder_van(std::int32_t pid);
// The process's start in clock ticks since boot (/proc/PID/stat), to tell a
// reused pid from the process it was; none when the process is gone.
std::optional<std::uint64_t> starttijd(std::int32_t pid);
// Seconds since the process started.
std::optional<double> leeftijd(std::int32_t pid);

}  // namespace zindra::platform::linux_bureau
