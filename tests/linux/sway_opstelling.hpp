// sway headless in a namespace of its own (wayland_sessie.hpp), the desktop
// service choosing its back end as the program's does, and the guard wired
// as the program wires it with the lock window's operations recorded. What a
// test sees of the desktop it reads from sway's tree on a connection of its
// own. Shared by the sway tests and the sway benchmark.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <memory>

#include "bewaking.hpp"
#include "platform/linux/sessiediensten.hpp"
#include "platform/linux/dienst/sway/sway_boom.hpp"
#include "platform/linux/dienst/sway/sway_ipc.hpp"
#include "platform/linux/dienst/sway/sway_vensters.hpp"
#include "wayland_sessie.hpp"

namespace zindra::app::test {

using namespace std::chrono_literals;
namespace lb = platform::linuxos;
namespace sway = lb::dienst::sway;

// sway headless, its desktop service, and the guard wired as the program
// wires it, with the lock window's operations recorded.
struct SwayOpstelling : Bewaking {
    static std::map<std::string, std::string> sway_omgeving() {
        return {{"WLR_BACKENDS", "headless"}, {"WLR_LIBINPUT_NO_DEVICES", "1"}, {"WLR_RENDERER", "pixman"}};
    }
    proef::WaylandSessie sessie{{"sway", "-c", "/dev/null"}, sway_omgeving()};
    std::string sock;
    std::unique_ptr<lb::Sessiediensten> diensten;

    // Where the desktop service runs: in a session of sway alone (no session
    // bus, sway's runtime folder), or in the test desktop's environment (its
    // session and accessibility buses and its runtime folder, which browsers
    // run by root need), reaching sway by its sockets' paths.
    enum class Dienstomgeving { AlleenSway, MetBureaublad };
    explicit SwayOpstelling(Dienstomgeving omgeving = Dienstomgeving::AlleenSway) {
        sock = sessie.zoek("sway-ipc.", 10s).value_or("").string();
        if (sock.empty()) throw std::runtime_error("sway gaf geen IPC-socket");
        {
            // The service probes the session it is started in, as the program's does.
            const bool alleen = omgeving == Dienstomgeving::AlleenSway;
            const auto wayland = alleen ? sessie.wayland() : (sessie.runtime() / sessie.wayland()).string();
            const auto runtime = sessie.runtime().string();
            proef::Omgevingswaarde s("SWAYSOCK", sock.c_str()), wl("WAYLAND_DISPLAY", wayland.c_str()),
                soort("XDG_SESSION_TYPE", "wayland"), x("DISPLAY", nullptr),
                bus("DBUS_SESSION_BUS_ADDRESS", alleen ? nullptr : std::getenv("DBUS_SESSION_BUS_ADDRESS")),
                rt("XDG_RUNTIME_DIR", alleen ? runtime.c_str() : std::getenv("XDG_RUNTIME_DIR"));
            auto log = [](platform::LogNiveau, std::string_view doel, const std::string& tekst) {
                std::cerr << doel << ": " << tekst << "\n";
            };
            diensten = lb::maak_sessiediensten(log, ZINDRA_BUREAUDIENST);
        }
        bewaak(*diensten->platform);
    }

    // The windows of `pid` in sway's tree, read on a connection of the test's own.
    std::vector<sway::Venster> vensters(std::int32_t pid) {
        std::vector<sway::Venster> uit;
        auto v = sway::Verbinding::open(sock);
        auto boom = v ? v->vraag(sway::Soort::Boom) : std::nullopt;
        if (!boom) return uit;
        for (auto& venster : sway::vensters_van(*boom))
            if (venster.pid == pid) uit.push_back(venster);
        return uit;
    }
    bool verborgen(std::int32_t pid) {
        auto vs = vensters(pid);
        return !vs.empty() && std::ranges::all_of(vs, [](const auto& v) { return v.verborgen; });
    }
    bool zichtbaar_vooraan(std::int32_t pid) {
        auto vs = vensters(pid);
        return std::ranges::any_of(vs, [](const auto& v) { return v.gefocust; }) &&
               std::ranges::none_of(vs, [](const auto& v) { return v.verborgen; });
    }
};

}  // namespace zindra::app::test
