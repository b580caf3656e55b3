// Which processes a toplevel of a wlroots compositor belongs to. The
// compositor's toplevel list names no process, only the app_id the client
// chose (an Xwayland window's is its X11 class), so the process is found the
// way a desktop finds it: a desktop entry whose id or StartupWMClass is the
// app_id names a program, and the processes of this user running that
// program are the toplevel's; the app_id taken as a program name as well.
// A guess by design: a client can choose another program's app_id. Every
// process found is still judged by its own executable, so a name only ever
// points at real processes; what it cannot do is reveal a process that
// claims another's name (see raadt_voorgrond).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/gio_apps.hpp"
#include "platform/linux/sessieproces.hpp"

namespace zindra::platform::linuxos::dienst::wlr {

// What is needed of a running process to match it to a program name.
struct Procesbeeld {
    std::int32_t pid = 0;
    std::int32_t ouder = 0;
    std::string uitvoerbaar;  // /proc/PID/exe, as the link reads
    std::string arg0;         // argv[0]
    std::string arg1;         // argv[1]: the script an interpreter runs
    bool in_sessie = true;    // of this user's session (sessieproces.hpp)
};

// The program names (file names, no folder) that an app_id stands for:
// those of the entries that name it, then the app_id itself.
std::vector<std::string> programmanamen(std::string_view app_id, std::span<const gio::DesktopApp> apps);

// The processes of the session among `processen` that run one of `namen`,
// oldest first by pid, without those whose parent is also among them (a
// program's helpers and its own children are the program).
std::vector<std::int32_t> processen_van(std::span<const std::string> namen, std::span<const Procesbeeld> processen);

// The processes whose executable this process may read, from /proc, each
// judged against `sessie`.
std::vector<Procesbeeld> lees_processen(const Sessiemerk& sessie);

}  // namespace zindra::platform::linuxos::dienst::wlr
