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

struct KWinOpstelling {
    proef::KWinBureaublad kwin;
    std::unique_ptr<lb::LinuxBureau> diensten;
    platform::Platform* p = nullptr;
    AppOpstelling app;
    std::shared_ptr<Wachter> w;
    Wachtergeheugen m;
    // The guard's own loop writes them from its thread.
    std::mutex opname;
    std::vector<SchildDoel> schilden;
    std::vector<bool> teruggehaald;

    KWinOpstelling() {
        auto log = [](platform::LogNiveau, std::string_view doel, const std::string& tekst) {
            std::cerr << doel << ": " << tekst << "\n";
        };
        diensten = lb::maak_bureau(log, ZINDRA_BUREAUDIENST);
        p = diensten->platform.get();
        m.eigen_pid = static_cast<std::int32_t>(::getpid());
        w = std::make_shared<Wachter>(app.gedeeld, *p);
        w->toon_schild = [this](SchildDoel d) {
            {
                std::lock_guard s(opname);
                schilden.push_back(d);
            }
            app.gedeeld.zonder_vastleggen([&](Toestand& t) { t.schild = d; });
        };
        w->haal_app_terug = [this, terug = terughaler_van(*p)](bool terughalen) {
            {
                std::lock_guard s(opname);
                teruggehaald.push_back(terughalen);
            }
            auto doel = app.gedeeld.lees([](const Toestand& t) { return t.schild; });
            app.gedeeld.zonder_vastleggen([](Toestand& t) { t.schild.reset(); });
            if (terughalen && doel && doel->app) (void)terug(*doel->app);
        };
    }
    void ronde() {
        wachter_ronde(*w, m);
        app.afgifte.voer_uit();
    }
    bool vooraan(std::int32_t pid) {
        auto v = p->werkruimte.voorste();
        return v && v->pid == pid;
    }
    // Every window of the process, as KWin says, holds `eis`.
    bool alle(std::int32_t pid, const std::function<bool(const proef::KWinVenster&)>& eis) {
        auto v = kwin.vensters_van(pid);
        return !v.empty() && std::ranges::all_of(v, eis);
    }
};

}  // namespace zindra::app::test
