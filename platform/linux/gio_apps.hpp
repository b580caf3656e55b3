// Installed applications on a Linux desktop, read from its desktop entries
// through GIO, which keeps the desktop's own rules: NoDisplay, Hidden (also a
// user's entry that masks a system one), OnlyShowIn/NotShowIn against
// XDG_CURRENT_DESKTOP, TryExec and a missing program. Applications are named
// by their desktop-file id without ".desktop" ("org.mozilla.firefox",
// "firefox-esr"), as the guard names the applications it sees running.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zindra::platform::gio {

struct DesktopApp {
    std::string id;    // the desktop-file id, without ".desktop"
    std::string naam;  // the entry's Name, in the user's language
    std::string pad;   // the entry's file
    std::string categorieen;  // the entry's Categories, as written
    std::string programma;     // Exec's program, as written
    std::string vensterklasse;  // StartupWMClass
    bool operator==(const DesktopApp&) const = default;
};

// Where Flatpak (for the user and for the system) and Snap export their
// entries. A session usually names them in XDG_DATA_DIRS, but a program
// started outside a login shell may not have them there.
std::vector<std::string> standaard_exportmappen();

// Every application this desktop shows its user, the export folders included
// (an id GIO already knows wins), in no particular order.
std::vector<DesktopApp> zichtbare_apps(std::span<const std::string> exportmappen);
// The same with the entries the desktop keeps out of its menus (NoDisplay,
// OnlyShowIn): a program that runs may still be one of those.
std::vector<DesktopApp> alle_apps(std::span<const std::string> exportmappen);

// Entries of the desktop's own plumbing that a user never locks: settings,
// system tools, terminals, file and package managers (by their Categories).
bool is_systeem_app(const DesktopApp& app);

// The installed application with this desktop-file id (the ".desktop" may be
// left off), shown or not; none when it is not installed.
std::optional<DesktopApp> zoek_app(std::string_view id, std::span<const std::string> exportmappen);

// Two desktop-file ids name the same entry: ASCII case folded, ".desktop" optional.
bool zelfde_desktop_id(std::string_view a, std::string_view b);

}  // namespace zindra::platform::gio
