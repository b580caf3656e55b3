// The GNOME Shell (Wayland) back end: the extension the program ships
// (gnome_uitbreiding.hpp) answers over the session bus. The front window's
// process comes from the extension's FrontChanged signal, kept here, so
// voorste_pid needs no round trip; hiding, bringing back and raising are one
// call each. Until the extension is active (the next login after it was
// installed) it hides nothing and its one line tells the user what to do; it
// takes the extension up the moment its name appears on the bus.
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/draad.hpp"
#include "platform/linux/dienst/gnome/gnome_uitbreiding.hpp"
#include "platform/linux/venstersysteem.hpp"
#include "platform/linux/voorgrondsein.hpp"

namespace zindra::platform::linuxos::dienst {

inline constexpr std::string_view beperking_gnome_log_opnieuw_in =
    "Log opnieuw in om Zindra apps te laten verbergen: de GNOME-uitbreiding is geïnstalleerd maar nog niet actief.";
inline constexpr std::string_view beperking_gnome_uitbreidingen_uit =
    "Uitbreidingen staan uit in GNOME: zet ze aan in de app Uitbreidingen om Zindra apps te laten verbergen.";
inline constexpr std::string_view beperking_gnome_uitgezet =
    "De GNOME-uitbreiding van Zindra staat uit: zet haar aan in de app Uitbreidingen om apps te laten verbergen.";
inline constexpr std::string_view beperking_gnome_fout =
    "De GNOME-uitbreiding van Zindra werkt niet: geblokkeerde apps worden niet verborgen.";
inline constexpr std::string_view beperking_gnome_verouderd =
    "Deze GNOME-versie laadt de uitbreiding van Zindra niet: geblokkeerde apps worden niet verborgen.";
inline constexpr std::string_view beperking_gnome_niet_geinstalleerd =
    "Zindra kon zijn GNOME-uitbreiding niet installeren: geblokkeerde apps worden niet verborgen.";

// The line for what the shell says of the extension; none when it is active.
// `geinstalleerd`: the copy for the user is in place.
std::optional<std::string> gnome_beperking(gnome::Stand stand, bool geinstalleerd);

class GnomeVensters final : public Venstersysteem {
public:
    // Takes `bus` (a connection to the session bus) over. `geinstalleerd`:
    // the user's copy of the extension is in place and enabled in the settings.
    GnomeVensters(GDBusConnection* bus, bool geinstalleerd);
    ~GnomeVensters() override;
    GnomeVensters(const GnomeVensters&) = delete;
    GnomeVensters& operator=(const GnomeVensters&) = delete;

    std::string_view naam() const override { return "gnome"; }
    bool heeft_scherm() const override { return true; }
    bool bus_kan_typen() const override { return false; }
    std::optional<std::int32_t> voorste_pid() override;
    bool kent_voorgrond() override { return actief_.load(); }
    Afloop verberg(std::int32_t pid) override;
    Afloop haal_terug(std::int32_t pid) override;
    Afloop verhef_eigen(std::int32_t eigen_pid) override;
    std::optional<std::vector<std::int32_t>> pids_met_venster() override;
    std::optional<std::string> vensterklasse(std::int32_t pid) override;
    std::optional<std::string> beperking() override;
    void bij_voorgrondwissel(std::function<void()> melder) override { sein_.zet(std::move(melder)); }
    // From the extension's WindowShown, kept here until asked.
    std::vector<std::int32_t> verschenen() override;
    bool meldt_verschenen() const override { return true; }

private:
    struct Venster {
        std::int32_t pid;
        std::string klasse;
    };
    std::optional<std::vector<Venster>> vensters();
    bool roep_pid(const char* methode, GVariant* args);
    // Reads the shell's word on the extension again; on the watcher's thread
    // (and once in the constructor).
    void herzie();
    void lees_voorgrond();
    void kijk();  // the watcher's thread

    GDBusConnection* bus_;
    bool geinstalleerd_;
    std::atomic<bool> actief_{false};
    std::atomic<std::int32_t> voorste_{0};
    std::mutex slot_;
    std::optional<std::string> beperking_;
    Voorgrondsein sein_;  // told of every FrontChanged and WindowShown
    std::vector<std::int32_t> verschenen_;  // under slot_

    GMainContext* context_ = nullptr;
    GMainLoop* lus_ = nullptr;
    Draad kijker_;
};

// GNOME Shell on Wayland when its name is on the session bus: installs the
// extension for the user where it is missing or outdated, enables it in the
// settings, and answers with the back end over it. None when this is no
// GNOME Shell session.
std::unique_ptr<Venstersysteem> kies_gnome();

}  // namespace zindra::platform::linuxos::dienst
