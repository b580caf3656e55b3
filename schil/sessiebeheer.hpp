// The desktop's session manager, as far as it may end the program: only the
// manager the session really runs may say the session ends. Where none runs
// (openbox and other desktops without a GNOME session) its bus name is free
// for any process of the user to take; such a process is no session manager.
#pragma once
#include <gio/gio.h>

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace zindra::schil {

// Whether a program file is a session manager the system installed: one of
// the known managers' executables, owned by root and out of the user's reach
// (neither the file nor any folder above it writable by anyone but root).
bool is_systeem_sessiebeheerder(const std::filesystem::path& programma);

// The unique bus name of the process that owns "org.gnome.SessionManager" on
// this bus, when it is such a manager running as this user; none otherwise.
std::optional<std::string> echte_sessiebeheerder(GDBusConnection* bus);

}  // namespace zindra::schil
