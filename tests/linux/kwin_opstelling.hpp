// The guard wired as the program wires it, on a private KWin desktop, with
// the window system chosen by the desktop service as in the program. Shared
// by the KWin tests and the KWin benchmark.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <vector>

#include "kwin_bureaublad.hpp"
#include "wachter_opstelling.hpp"

namespace zindra::app::test {

struct KWinOpstelling : Bewaking {
    // Before the desktop's services, which log until they are gone.
    std::mutex log_slot_;
    std::vector<std::string> log_;
    proef::KWinBureaublad kwin;
    std::unique_ptr<lb::Sessiediensten> diensten;

    KWinOpstelling() {
        auto log = [this](platform::LogNiveau, std::string_view doel, const std::string& tekst) {
            std::cerr << doel << ": " << tekst << "\n";
            std::lock_guard s(log_slot_);
            log_.push_back(tekst);
        };
        diensten = lb::maak_sessiediensten(log, ZINDRA_BUREAUDIENST);
        bewaak(*diensten->platform);
    }
    // The program's log lines that hold `teken`.
    std::size_t logregels_met(std::string_view teken) {
        std::lock_guard s(log_slot_);
        return std::ranges::count_if(log_, [&](const std::string& r) { return r.find(teken) != std::string::npos; });
    }
    // Every window of the process, as KWin says, holds `eis`.
    bool alle(std::int32_t pid, const std::function<bool(const proef::KWinVenster&)>& eis) {
        auto v = kwin.vensters_van(pid);
        return !v.empty() && std::ranges::all_of(v, eis);
    }
};

}  // namespace zindra::app::test
