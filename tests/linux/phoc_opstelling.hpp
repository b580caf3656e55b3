// phoc headless in a namespace of its own (wayland_sessie.hpp), with a
// virtual pointer so it makes its seat (GTK's clients need one), the desktop
// service choosing its back end as the program's does, and the guard wired
// as the program wires it. phoc offers the list of toplevels but ignores
// minimise. Shared by the phoc tests and the phoc benchmark.
#pragma once

#include <iostream>
#include <memory>
#include <optional>

#include "bewaking.hpp"
#include "platform/linux/sessiediensten.hpp"
#include "tests/platform/linux/vreemd_proces.hpp"
#include "virtuele_muis.hpp"
#include "wayland_sessie.hpp"

namespace zindra::app::test {

using namespace std::chrono_literals;
namespace lb = platform::linuxos;

struct PhocOpstelling : Bewaking {
    static std::map<std::string, std::string> phoc_omgeving() {
        return {{"WLR_BACKENDS", "headless"}, {"WLR_LIBINPUT_NO_DEVICES", "1"}, {"WLR_RENDERER", "pixman"}};
    }
    enum class Xwayland { Uit, Aan };
    static std::filesystem::path ini(Xwayland x) { return x == Xwayland::Aan ? ZINDRA_PHOC_XWAYLAND_INI : ZINDRA_PHOC_INI; }
    // Where the desktop service runs: in a session of phoc alone (no session
    // bus), or in the test desktop's environment (its session and
    // accessibility buses), reaching phoc by its socket's path.
    enum class Dienstomgeving { AlleenPhoc, MetBureaublad };
    proef::WaylandSessie sessie;
    std::string socket = (sessie.runtime() / sessie.wayland()).string();
    proef::VirtueleMuis muis{socket};
    std::unique_ptr<lb::Sessiediensten> diensten;

    explicit PhocOpstelling(Xwayland xwayland = Xwayland::Uit, Dienstomgeving omgeving = Dienstomgeving::AlleenPhoc)
        : sessie({"phoc", "-C", ini(xwayland).filename().string()}, phoc_omgeving(), "wayland-0", std::chrono::seconds(20),
                 {ini(xwayland)}) {
        {
            // The service probes the session it is started in, as the program's does.
            const bool alleen = omgeving == Dienstomgeving::AlleenPhoc;
            const auto runtime = sessie.runtime().string();
            proef::Omgevingswaarde wl("WAYLAND_DISPLAY", socket.c_str()), soort("XDG_SESSION_TYPE", "wayland"),
                x("DISPLAY", nullptr), sway("SWAYSOCK", nullptr),
                bus("DBUS_SESSION_BUS_ADDRESS", alleen ? nullptr : std::getenv("DBUS_SESSION_BUS_ADDRESS")),
                rt("XDG_RUNTIME_DIR", alleen ? runtime.c_str() : std::getenv("XDG_RUNTIME_DIR"));
            auto log = [](platform::LogNiveau, std::string_view doel, const std::string& tekst) {
                std::cerr << doel << ": " << tekst << "\n";
            };
            diensten = lb::maak_sessiediensten(log, ZINDRA_BUREAUDIENST);
        }
        bewaak(*diensten->platform);
    }

    proef::Proces start_gtk(const char* programma) { return sessie.start({programma}, {{"GDK_BACKEND", "wayland"}}); }
};

// What else a machine runs beside the test: a program of the same name as
// another user on this very display, and as this user in another session
// (another compositor's runtime folder). Neither is a toplevel's process.
struct VreemdeKopieen {
    proef::Programmakopie programma;
    proef::TijdelijkeMap elders;
    proef::VreemdProces ander_gebruiker, andere_sessie;
    VreemdeKopieen(const std::string& naam, const std::string& socket)
        : programma(naam),
          ander_gebruiker(programma.pad, {"WAYLAND_DISPLAY=" + socket}, proef::VreemdProces::niemand),
          andere_sessie(programma.pad, {"XDG_RUNTIME_DIR=" + elders.pad.string(), "WAYLAND_DISPLAY=wayland-0"}) {}
};

}  // namespace zindra::app::test
