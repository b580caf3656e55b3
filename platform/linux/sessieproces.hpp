// Whether a process belongs to this user's session: the only processes a
// window of this desktop may be taken for. A machine runs other users'
// sessions, and one user may run several (a second login, a nested or
// headless compositor); a process of the same program in any of those is
// none of ours, also where we may read it (as root every process is
// readable).
//
// A process is of the session when it runs as the same user (its real uid)
// and its environment names the session's display: the Wayland socket it
// would connect to (WAYLAND_DISPLAY, absolute or in its XDG_RUNTIME_DIR,
// "wayland-0" when unset, as libwayland resolves it) is ours, or its DISPLAY
// is ours. The socket is compared as a file, seen from the process's own root,
// so a sandbox's own path to our socket (Flatpak binds it into a folder of
// its own, and names the X11 display ":99") still counts, and a namespace's
// own display of the same name does not. Where our socket is not there to
// compare, the resolved names are. A process whose status or environment
// cannot be read is not ours. One that wrote over its environment's memory
// (Chromium and the programs on it put their title there), so that it holds
// no variable at all, can no longer say its session: its user alone tells. Applications the session's bus starts carry
// its WAYLAND_DISPLAY and DISPLAY too: a desktop hands them to the bus's
// activation environment at login.
//
// A session that names no display of its own (no WAYLAND_DISPLAY, no
// DISPLAY) is told by its user alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zindra::platform::linuxos {

// What tells this session's processes from the rest of the machine.
struct Sessiemerk {
    std::uint32_t uid = 0;
    std::optional<std::string> wayland;  // the compositor's socket, resolved as a client resolves it
    std::optional<std::string> x11;      // DISPLAY
};

// The session of this process, from its real uid and its environment now.
Sessiemerk eigen_sessie();

// This user, whatever the display: for pids that the window system or the
// accessibility bus hands over (they know them from the client's own
// connection), where the program's own environment need not name the display
// those clients use (a compositor started beside the session, a program
// started from another terminal). Another user's process is still none of ours.
Sessiemerk eigen_gebruiker();

// The value of NAME in an environment as /proc/PID/environ holds it
// (NAME=value entries, each ended by a NUL).
std::optional<std::string> omgevingswaarde(std::string_view omgeving, std::string_view naam);

// The socket a Wayland client with these values connects to: WAYLAND_DISPLAY
// when it is absolute, otherwise that name ("wayland-0" when unset) in
// XDG_RUNTIME_DIR; none without a runtime folder for a relative name.
std::optional<std::string> wayland_socket(const std::optional<std::string>& wayland_display,
                                          const std::optional<std::string>& runtime);

// Whether an environment holds any variable (an entry NAME=value with a
// name of letters, digits and '_'), rather than what a process wrote over it.
bool heeft_variabelen(std::string_view omgeving);

// Whether a process with real uid `uid` (none: unreadable) and environment
// `omgeving` belongs to `sessie`. `wortel` is the process's root as this
// process reaches it ("/proc/PID/root"; empty: ours), to find the sockets it
// names.
bool hoort_bij(const Sessiemerk& sessie, std::optional<std::uint32_t> uid, std::string_view omgeving,
               const std::string& wortel);

// Whether process `pid` belongs to `sessie`, read from /proc; false when it
// is gone.
bool van_sessie(std::int32_t pid, const Sessiemerk& sessie);

}  // namespace zindra::platform::linuxos
