// KWin's scripting interface over D-Bus (org.kde.KWin /Scripting): writing
// our script to a private file, loading and running it, unloading it. Any
// client of the session bus may load a script; ours is known by one fixed
// name, so a new start first unloads one a previous service left behind.
#pragma once

#include <gio/gio.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zindra::platform::linuxos::dienst::kwin {

inline constexpr const char* kwin_naam = "org.kde.KWin";
// The name KWin knows our script by.
inline constexpr const char* scriptnaam = "zindra-bureaudienst";

// Whether KWin answers on this bus with its scripting interface.
bool heeft_scripting(GDBusConnection* bus);

// Writes `tekst` to the file `bestand` in a folder only this user can write
// (in the session's runtime folder); its path, or why it could not.
std::expected<std::filesystem::path, std::string> schrijf_script(std::string_view tekst,
                                                                 const char* bestand = "kwin-vensters.js");

// Unloads a script of this name left loaded, loads the one at `pad` under
// that name and runs it.
std::expected<void, std::string> laad_script(GDBusConnection* bus, const std::filesystem::path& pad,
                                             const char* naam = scriptnaam);

// Whether KWin has a script of this name loaded; none when it did not answer.
std::optional<bool> is_geladen(GDBusConnection* bus, const char* naam = scriptnaam);

// Unloads the script of this name; true when KWin had it loaded.
bool ontlaad_script(GDBusConnection* bus, const char* naam = scriptnaam);

// The unique bus name of KWin's connection: the only sender our object answers.
std::string eigenaar_kwin(GDBusConnection* bus);

}  // namespace zindra::platform::linuxos::dienst::kwin
