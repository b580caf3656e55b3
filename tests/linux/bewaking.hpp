// The guard wired over a desktop's services as the application wires it,
// with the lock window's operations recorded: what it raised, what it
// brought back. Every desktop the tests bring up (X11, Weston, sway, KWin,
// GNOME Shell) sets its services up first and then hands them to bewaak.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app/integratie/sessiediensten.hpp"
#include "app/slot/wachter.hpp"
#include "platform/platform.hpp"
#include "tests/app/app_opstelling.hpp"

namespace zindra::app::test {

struct Bewaking {
    AppOpstelling app;
    platform::Platform* p = nullptr;
    std::shared_ptr<slot::Wachter> w;
    slot::Wachtergeheugen m;
    // The guard's own loop writes them from its thread: read them under `opname`.
    std::mutex opname;
    std::vector<toestand::SchildDoel> schilden;
    std::vector<app::toestand::BedekteApp> teruggehaald;

    // Wires the guard over `platform`, which must outlive every round.
    void bewaak(platform::Platform& platform) {
        p = &platform;
        m.eigen_pid = static_cast<std::int32_t>(::getpid());
        w = std::make_shared<slot::Wachter>(app.gedeeld, platform);
        w->toon_schild = [this](toestand::SchildDoel d) {
            {
                std::lock_guard s(opname);
                schilden.push_back(d);
            }
            app.gedeeld.zonder_vastleggen([&](toestand::Toestand& t) { t.schild = d; });
        };
        w->haal_app_terug = [this, terug = integratie::terughaler_van(platform)](app::toestand::BedekteApp bedekt) {
            {
                std::lock_guard s(opname);
                teruggehaald.push_back(bedekt);
            }
            auto doel = app.gedeeld.lees([](const toestand::Toestand& t) { return t.schild; });
            app.gedeeld.zonder_vastleggen([](toestand::Toestand& t) { t.schild.reset(); });
            if (bedekt == app::toestand::BedekteApp::NaarVoren && doel && doel->app) (void)terug(*doel->app);
        };
    }

    void ronde() {
        slot::wachter_ronde(*w, m);
        app.afgifte.voer_uit();
    }
    // Rounds in the loop's rhythm until `klaar` holds or `binnen` passed.
    bool rondes_tot(std::chrono::milliseconds binnen, const std::function<bool()>& klaar) {
        auto einde = std::chrono::steady_clock::now() + binnen;
        for (;;) {
            ronde();
            if (klaar()) return true;
            if (std::chrono::steady_clock::now() >= einde) return false;
            std::this_thread::sleep_for(slot::wachter_pauze);
        }
    }
    std::size_t schilden_nu() {
        std::lock_guard s(opname);
        return schilden.size();
    }
    // The lock windows raised so far, one line each, for a failure's message.
    std::string schilden_tekst() {
        std::lock_guard s(opname);
        std::string uit;
        for (const auto& d : schilden)
            uit += d.doelwit + " (" + (d.app ? d.app->id + ", pid " + std::to_string(d.app->pid) : "geen app") +
                   ", reden " + std::to_string(static_cast<int>(d.reden)) + ")\n";
        return uit;
    }
    // The process in front, as the program's window system says.
    bool vooraan(std::int32_t pid) {
        auto v = p->werkruimte.voorste();
        return v && v->pid == pid;
    }
};

// The guard's own loop (wachter_lus) on a thread of its own, as the program
// runs it; asked to stop and joined when it goes.
class LopendeWachter {
public:
    explicit LopendeWachter(Bewaking& b)
        : draad_([w = b.w, generatie = b.w->generatie.load()](std::stop_token st) {
              slot::wachter_lus(w, generatie, st);
          }) {}

private:
    std::jthread draad_;
};

}  // namespace zindra::app::test
