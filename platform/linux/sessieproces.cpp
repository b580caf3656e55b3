#include "platform/linux/sessieproces.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/procbestand.hpp"

namespace zindra::platform::linuxos {

namespace {

std::optional<std::string> omgeving_hier(const char* naam) {
    const char* w = std::getenv(naam);
    if (!w || !*w) return std::nullopt;
    return std::string(w);
}

struct Bestandsid {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const Bestandsid&) const = default;
};

std::optional<Bestandsid> bestand(const std::string& pad) {
    struct stat st{};
    if (::stat(pad.c_str(), &st) != 0) return std::nullopt;
    return Bestandsid{st.st_dev, st.st_ino};
}

// Whether `hun` (a path as the process sees it from `wortel`) names the same
// socket as `ons` (a path of ours). Our socket not there to compare: the
// same name is the same socket.
bool zelfde_socket(const std::string& ons, const std::string& hun, const std::string& wortel) {
    auto wij = bestand(ons);
    if (!wij) return ons == hun;
    auto zij = bestand(wortel + hun);
    return zij && *zij == *wij;
}

// DISPLAY as "[host]:number[.screen]": the host ("" or "unix" is this
// machine's socket) and the number; none for another form.
struct Scherm {
    std::string host;
    std::string nummer;
};

std::optional<Scherm> scherm_van(std::string_view display) {
    auto dubbelepunt = display.rfind(':');
    if (dubbelepunt == std::string_view::npos) return std::nullopt;
    Scherm s{std::string(display.substr(0, dubbelepunt)), std::string(display.substr(dubbelepunt + 1))};
    if (auto punt = s.nummer.find('.'); punt != std::string::npos) s.nummer.resize(punt);
    if (s.nummer.empty() || s.nummer.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    if (s.host == "unix") s.host.clear();
    return s;
}

bool zelfde_scherm(const std::string& ons, const std::string& hun, const std::string& wortel) {
    auto wij = scherm_van(ons), zij = scherm_van(hun);
    if (!wij || !zij) return ons == hun;
    if (!wij->host.empty() || !zij->host.empty()) return wij->host == zij->host && wij->nummer == zij->nummer;
    // This machine's X server by its socket, which a sandbox may reach under another number.
    const std::string map = "/tmp/.X11-unix/X";
    if (!bestand(map + wij->nummer)) return wij->nummer == zij->nummer;
    return zelfde_socket(map + wij->nummer, map + zij->nummer, wortel);
}

// The real uid on the "Uid:" line of /proc/PID/status.
std::optional<std::uint32_t> echte_uid(const std::string& status) {
    auto begin = status.find("\nUid:");
    if (begin == std::string::npos) return std::nullopt;
    try {
        return static_cast<std::uint32_t>(std::stoul(status.substr(begin + 5, 32)));
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

bool heeft_variabelen(std::string_view omgeving) {
    std::size_t begin = 0;
    while (begin < omgeving.size()) {
        auto eind = omgeving.find('\0', begin);
        if (eind == std::string_view::npos) eind = omgeving.size();
        auto regel = omgeving.substr(begin, eind - begin);
        auto is = regel.find('=');
        auto naam = regel.substr(0, is == std::string_view::npos ? 0 : is);
        if (!naam.empty() && !(naam[0] >= '0' && naam[0] <= '9') &&
            naam.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") == std::string_view::npos)
            return true;
        begin = eind + 1;
    }
    return false;
}

std::optional<std::string> omgevingswaarde(std::string_view omgeving, std::string_view naam) {
    std::size_t begin = 0;
    while (begin < omgeving.size()) {
        auto eind = omgeving.find('\0', begin);
        if (eind == std::string_view::npos) eind = omgeving.size();
        auto regel = omgeving.substr(begin, eind - begin);
        if (regel.size() > naam.size() && regel.starts_with(naam) && regel[naam.size()] == '=')
            return std::string(regel.substr(naam.size() + 1));
        begin = eind + 1;
    }
    return std::nullopt;
}

std::optional<std::string> wayland_socket(const std::optional<std::string>& wayland_display,
                                          const std::optional<std::string>& runtime) {
    std::string naam = wayland_display && !wayland_display->empty() ? *wayland_display : "wayland-0";
    if (naam.starts_with('/')) return naam;
    if (!runtime || runtime->empty()) return std::nullopt;
    return *runtime + (runtime->ends_with('/') ? "" : "/") + naam;
}

Sessiemerk eigen_sessie() {
    Sessiemerk s;
    s.uid = static_cast<std::uint32_t>(::getuid());
    // Without WAYLAND_DISPLAY a client tries wayland-0, but a session that
    // names no Wayland display of its own is none.
    if (auto wl = omgeving_hier("WAYLAND_DISPLAY")) s.wayland = wayland_socket(wl, omgeving_hier("XDG_RUNTIME_DIR"));
    s.x11 = omgeving_hier("DISPLAY");
    return s;
}

Sessiemerk eigen_gebruiker() { return Sessiemerk{static_cast<std::uint32_t>(::getuid()), std::nullopt, std::nullopt}; }

bool hoort_bij(const Sessiemerk& sessie, std::optional<std::uint32_t> uid, std::string_view omgeving,
               const std::string& wortel) {
    if (!uid || *uid != sessie.uid || omgeving.empty()) return false;
    if (!sessie.wayland && !sessie.x11) return true;
    if (sessie.wayland) {
        auto hun = wayland_socket(omgevingswaarde(omgeving, "WAYLAND_DISPLAY"), omgevingswaarde(omgeving, "XDG_RUNTIME_DIR"));
        if (hun && zelfde_socket(*sessie.wayland, *hun, wortel)) return true;
    }
    if (sessie.x11) {
        auto hun = omgevingswaarde(omgeving, "DISPLAY");
        if (hun && !hun->empty() && zelfde_scherm(*sessie.x11, *hun, wortel)) return true;
    }
    return false;
}

bool van_sessie(std::int32_t pid, const Sessiemerk& sessie) {
    if (pid < 1) return false;
    const auto map = "/proc/" + std::to_string(pid);
    auto uid = echte_uid(lees_procbestand(map + "/status", 16 * 1024));
    if (!uid || *uid != sessie.uid) return false;
    auto omgeving = lees_procbestand(map + "/environ");
    // A process may write over the memory its environment came in (Chromium
    // and the programs built on it put their title there): what is left
    // holds no variable, and its user alone tells.
    if (!omgeving.empty() && !heeft_variabelen(omgeving)) return true;
    return hoort_bij(sessie, uid, omgeving, map + "/root");
}

}  // namespace zindra::platform::linuxos
