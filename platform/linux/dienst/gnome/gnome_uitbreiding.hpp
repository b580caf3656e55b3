// The GNOME Shell extension the program ships (extensie/), as the desktop
// service installs it for the user and reads its state. GNOME Shell on
// Wayland loads a new extension only when it starts again, that is at the
// next login: installing is one step, the extension being active another.
#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace zindra::platform::linuxos::dienst::gnome {

// The same uuid as gnome.cmake gives the extension.
inline constexpr std::string_view uuid = "zindra@zindra.nl";
inline constexpr const char* busnaam = "nl.zindra.Vensters";
inline constexpr const char* objectpad = "/nl/zindra/Vensters";
inline constexpr const char* koppelvlak = "nl.zindra.Vensters1";
// The interface version this program speaks (VERSIE in vensterwacht.js).
inline constexpr unsigned versie = 2;

// The form of the extension a shell of this version loads ("43.9"): the
// `imports` form before 45, ES modules from 45 on.
std::string_view vorm_voor(std::string_view shellversie);

// The shipped extension's folder for `vorm` beside the running executable
// (lib/zindra/gnome-uitbreiding/VORM/UUID).
std::filesystem::path meegeleverd(std::string_view vorm);
// Where GNOME Shell looks for the user's copy.
std::filesystem::path gebruikersmap();

enum class Installatie { AlAanwezig, Geinstalleerd, Mislukt };

struct Installatieuitslag {
    Installatie soort = Installatie::Mislukt;
    std::string fout;  // with Mislukt
};

// Makes `doel` hold exactly the files of `bron`, replacing whatever was
// there when anything differs; touches nothing when it is equal already.
Installatieuitslag kopieer(const std::filesystem::path& bron, const std::filesystem::path& doel);

// Adds the uuid to org.gnome.shell enabled-extensions, keeping the user's
// other entries; false when the setting cannot be written (no schema).
bool zet_aan_in_instellingen();

// What the running shell says of the extension.
enum class Stand {
    Actief,         // its bus name has an owner that speaks this program's version
    NietGeladen,    // installed, but the shell runs no copy of it (or an older one) yet: the next login
    UitbreidingenUit,
    Uitgezet,       // loaded, not enabled (the user switched it off)
    Fout,
    Verouderd,      // this shell's version is not among those it names
};

// Asks the shell over `bus` (NameHasOwner, UserExtensionsEnabled,
// GetExtensionInfo), each call bounded by a short time-out.
Stand lees_stand(GDBusConnection* bus);

}  // namespace zindra::platform::linuxos::dienst::gnome
