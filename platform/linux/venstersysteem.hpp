// The window system of a Linux session as the guard needs it: the front
// application's process, hiding every window of a process, bringing it back,
// and raising the program's own window. One back end per kind of session, as
// peers behind this interface (x11/, sway/, kwin/, gnome/, and the honest stand-in of geen.hpp where
// nothing can be done), chosen once at start by kies_venstersysteem.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/diensten.hpp"

namespace zindra::platform::linuxos {

class Venstersysteem {
public:
    virtual ~Venstersysteem() = default;
    // The back end's name for the log ("x11", "geen").
    virtual std::string_view naam() const = 0;
    // Whether there is a display whose applications can be read at all.
    virtual bool heeft_scherm() const = 0;
    // Whether keys synthesised through the accessibility bus reach other
    // applications (X11 only).
    virtual bool bus_kan_typen() const = 0;
    // The process of the front window; none when there is none or the window
    // system cannot tell.
    virtual std::optional<std::int32_t> voorste_pid() = 0;
    // Whether voorste_pid is the window system's own answer; where it is not,
    // the accessibility bus's active frame is asked instead.
    virtual bool kent_voorgrond() = 0;
    // Whether voorste_pid is only guessed from a name the front window's
    // client chose (a wlroots compositor's app_id): then the accessibility
    // bus's active frame, whose process the bus itself vouches for, wins
    // where it names one, so a program cannot hide behind another's name.
    virtual bool raadt_voorgrond() const { return false; }
    // Hides every window of the process; done when all are hidden.
    virtual Afloop verberg(std::int32_t pid) = 0;
    // Hides the window that was in front at the last voorste_pid, which the
    // caller knows by another road (the accessibility bus) to be `pid`'s
    // where the window system only guessed (raadt_voorgrond); haal_terug(pid)
    // brings it back. Only while that window is still in front.
    virtual Afloop verberg_voorste(std::int32_t pid) { return verberg(pid); }
    // Shows and activates the process's topmost window.
    virtual Afloop haal_terug(std::int32_t pid) = 0;
    // Whether a window of the process is on screen (not hidden), so that
    // one hidden a moment ago that showed itself again is seen; none where
    // the window system cannot tell.
    virtual std::optional<bool> toont(std::int32_t pid) {
        (void)pid;
        return std::nullopt;
    }
    // Raises a window of the program itself (process `eigen_pid`) above the others.
    virtual Afloop verhef_eigen(std::int32_t eigen_pid) = 0;
    // The processes that own a window, where the window system lists them;
    // none where it cannot (then every process is a candidate).
    virtual std::optional<std::vector<std::int32_t>> pids_met_venster() = 0;
    // The window class of a process's first window ("Firefox-esr"), for its
    // display name only: a user can set it freely.
    virtual std::optional<std::string> vensterklasse(std::int32_t pid) = 0;
    // What this window system cannot do for the lock, as one line for the
    // user; none when it can do it all.
    virtual std::optional<std::string> beperking() = 0;
    // The processes that showed a new window since the last call, each once,
    // where the window system tells (meldt_verschenen); a window may open
    // without the focus. Empty elsewhere.
    virtual std::vector<std::int32_t> verschenen() { return {}; }
    virtual bool meldt_verschenen() const { return false; }

    // Asks the back end to call `melder` (from any of its threads) whenever
    // the front application may have changed, as far as its window system
    // pushes such news; back ends that learn it only by asking never call
    // it. Only a hint: voorste_pid stays the answer.
    virtual void bij_voorgrondwissel(std::function<void()> melder) { (void)melder; }
    // Where that news reaches every change of voorste_pid's answer now (and
    // the window system then knows the front itself, kent_voorgrond): how
    // much news came so far. A reader that finds the count it saw before its
    // last read knows the front is as it read, without asking again. None
    // where a change may come unannounced.
    virtual std::optional<std::uint64_t> voorgrondstand() { return std::nullopt; }
    // The other end of that news, where the back end is reached over the
    // desktop service: waits at most `duur` for news that came since the
    // last wait. Onbekend at once where no such news comes.
    virtual Wekking wacht_op_voorgrondwissel(std::chrono::milliseconds duur) {
        (void)duur;
        return Wekking::Onbekend;
    }
    // Asks the back end to hand `melder` (from any of its threads) a line for
    // the program's log when something happens that the log must show: a
    // script of ours the compositor dropped and that was loaded again.
    virtual void bij_logregel(std::function<void(std::string)> melder) { (void)melder; }
};

// The one line the user reads when the session cannot enforce what the lock claims.
inline constexpr std::string_view beperking_geen_scherm =
    "Zindra ziet hier geen bureaublad: apps en websites worden niet bewaakt.";
inline constexpr std::string_view beperking_wayland =
    "In een Wayland-sessie kan Zindra geblokkeerde apps niet verbergen; websites gaan wel naar de slotpagina.";
inline constexpr std::string_view beperking_geen_beheerder =
    "Zonder vensterbeheerder kan Zindra geblokkeerde apps niet verbergen.";
inline constexpr std::string_view beperking_geen_bus =
    "Zindra kan hier niet in je browsers kijken: de toegankelijkheid van deze sessie ontbreekt.";
inline constexpr std::string_view beperking_toegankelijkheid_uit =
    "De toegankelijkheid staat uit: Zindra ziet niet welke websites je browsers tonen.";

// For back ends that list their windows as records with a `pid` and a
// `klasse`: the processes with a window, each once, in the list's order.
template <class Lijst>
std::vector<std::int32_t> pids_van(const Lijst& vensters) {
    std::vector<std::int32_t> uit;
    for (const auto& v : vensters)
        if (std::ranges::find(uit, v.pid) == uit.end()) uit.push_back(v.pid);
    return uit;
}

// The class of the first window of `pid` that names one.
template <class Lijst>
std::optional<std::string> klasse_van(const Lijst& vensters, std::int32_t pid) {
    for (const auto& v : vensters)
        if (v.pid == pid && !v.klasse.empty()) return v.klasse;
    return std::nullopt;
}

}  // namespace zindra::platform::linuxos
