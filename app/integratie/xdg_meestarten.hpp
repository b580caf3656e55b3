// Start at login on a Linux desktop: an entry in the user's XDG autostart
// folder ("$XDG_CONFIG_HOME/autostart", by default ~/.config/autostart) that
// starts this executable with "--verborgen", so a login start comes up hidden.
#pragma once

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/integratie/diensten.hpp"

namespace zindra::app::integratie {

inline constexpr std::string_view meestart_bestandsnaam = "nl.zindra.app.desktop";

// The autostart folder from the environment: an absolute XDG_CONFIG_HOME, else
// HOME/.config; none without either.
std::optional<std::filesystem::path> autostart_map();

// The Exec value for a desktop entry: each argument in double quotes where it
// holds a reserved character ('"', '`', '$' and '\' then escaped), '%' doubled.
// The key file adds the string escapes on writing. Fails for text a desktop
// entry cannot carry (invalid UTF-8, control characters other than tab, CR and LF).
std::expected<std::string, std::string> exec_regel(const std::vector<std::string>& args);

// The Exec value (string escapes undone) of an entry the desktop would start;
// none for anything else (unreadable as a desktop entry, no Exec, switched off).
std::optional<std::string> exec_waarde(std::string_view tekst);

// The arguments of an Exec value (its string escapes undone) as a launcher
// reads them; none when the value is malformed (an unclosed quote, a dangling
// escape).
std::optional<std::vector<std::string>> lees_exec(std::string_view waarde);

// Where the executable's path holds a '%', the entry starts it through env:
// GIO refuses an entry whose program it cannot find, and it looks for the
// program before it undoes the Exec line's "%%".
inline constexpr std::string_view env_programma = "/usr/bin/env";

// The arguments of the entry's Exec line for an executable: the executable
// and "--verborgen", behind env where its path holds a '%'.
std::expected<std::vector<std::string>, std::string> meestart_argumenten(const std::filesystem::path& programma);

// The entry's text for an executable.
std::expected<std::string, std::string> meestart_tekst(const std::filesystem::path& programma);

class XdgMeestarten final : public Meestartfaciliteit {
public:
    // `programma`: the running executable, or why it is unknown.
    explicit XdgMeestarten(std::expected<std::filesystem::path, std::string> programma);

    // On: the entry exists, is a plain file, starts this executable with
    // "--verborgen" and is not switched off (Hidden, or the desktop's own
    // X-GNOME-Autostart-enabled=false).
    std::expected<bool, std::string> is_aan() override;
    // Writes the entry anew (temporary file, flush, rename); never through a
    // symbolic link.
    std::expected<void, std::string> zet_aan() override;
    // Removes the entry; nothing to do when it is absent.
    std::expected<void, std::string> zet_uit() override;
    // The entry's inode, size and change times; empty when it is absent.
    std::string kenmerk() override;

private:
    std::mutex slot_;
    std::expected<std::filesystem::path, std::string> programma_;
};

}  // namespace zindra::app::integratie
