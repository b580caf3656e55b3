// The guard wired as the application wires it, on a private desktop with
// the session's services chosen as the program chooses them, the test sites,
// and the real lock-page server behind a recording pass-through. Shared by
// the desktop tests and the desktop benchmark.
#pragma once

#include <unistd.h>

#include <iostream>
#include <memory>
#include <thread>

#include "tests/app/app_opstelling.hpp"
#include "app/bureaublad/bureau.hpp"
#include "app/slot/slotserver.hpp"
#include "app/slot/wachter.hpp"
#include "bureaublad.hpp"
#include "platform/browser.hpp"
#include "platform/linux/bureau.hpp"
#include "proefserver.hpp"

namespace zindra::app::test {

using namespace std::chrono_literals;
using Klok = std::chrono::steady_clock;
using proef::Browsersoort;
using proef::wacht_tot;
namespace lb = platform::linux_bureau;

inline const char* naam_van(Browsersoort s) { return s == Browsersoort::FirefoxEsr ? "firefox-esr" : "chromium"; }
inline platform::BrowserSoort familie(Browsersoort s) {
    return s == Browsersoort::FirefoxEsr ? platform::BrowserSoort::Firefox : platform::BrowserSoort::Chromium;
}

// A desktop, the session's services chosen as the program chooses them, the
// sites, the lock-page server behind a recording pass-through, and the guard.
struct Opstelling {
    proef::Bureaublad bureaublad;
    std::unique_ptr<lb::LinuxBureau> diensten;
    platform::Platform* p = nullptr;
    proef::ProefServer site;
    AppOpstelling app;
    std::shared_ptr<Slotserver> slotserver;
    std::unique_ptr<proef::ProefServer> slot;
    std::shared_ptr<Wachter> w;
    Wachtergeheugen m;
    std::vector<SchildDoel> schilden;
    std::vector<bool> teruggehaald;

    std::string wayland;

    explicit Opstelling(bool beheerder = true, bool toegankelijk = true, bool op_wayland = false)
        : bureaublad(beheerder, toegankelijk) {
        if (op_wayland) {
            wayland = bureaublad.start_weston().value_or("");
            ::setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
        }
        // The desktop's own lines (the desktop service's start and replacement) in the test's output.
        auto log = [](platform::LogNiveau n, std::string_view doel, const std::string& tekst) {
            std::cerr << (n == platform::LogNiveau::Debug ? "(debug) " : "") << doel << ": " << tekst << "\n";
        };
        diensten = lb::maak_bureau(log, ZINDRA_BUREAUDIENST);
        ::unsetenv("WAYLAND_DISPLAY");
        p = diensten->platform.get();

        app.zet([](Toestand& t, kern::Moment) { t.bureaublad.sites = {"afleiding.test"}; });
        for (int poging = 0; poging < 5 && !(slot && slot->luistert()); ++poging) {
            SlotserverOpties opties;
            opties.poort = 0;
            opties.adres = boost::asio::ip::make_address_v4("127.0.0.2");
            slotserver = Slotserver::start(app.gedeeld, {}, opties);
            slot = std::make_unique<proef::ProefServer>(slotserver->poort());
        }
        m.eigen_pid = static_cast<std::int32_t>(::getpid());
        w = std::make_shared<Wachter>(app.gedeeld, *p);
        koppel_slotpagina(*w);
        w->toon_schild = [this](SchildDoel d) {
            schilden.push_back(d);
            app.gedeeld.zonder_vastleggen([&](Toestand& t) { t.schild = d; });
        };
        w->haal_app_terug = [this, terug = terughaler_van(*p)](bool terughalen) {
            teruggehaald.push_back(terughalen);
            auto doel = app.gedeeld.lees([](const Toestand& t) { return t.schild; });
            app.gedeeld.zonder_vastleggen([](Toestand& t) { t.schild.reset(); });
            if (terughalen && doel && doel->app) (void)terug(*doel->app);
        };
    }

    std::string site_adres(const char* host, const std::string& pad) {
        return std::string("http://") + host + ":" + std::to_string(site.poort()) + pad;
    }
    std::string slot_begin() { return "http://127.0.0.1:" + std::to_string(slot->poort()) + "/slot?"; }

    void ronde() {
        wachter_ronde(*w, m);
        app.afgifte.voer_uit();
    }
    // Guard rounds in the loop's rhythm until `klaar` holds or `binnen` passed.
    bool rondes_tot(std::chrono::milliseconds binnen, const std::function<bool()>& klaar) {
        auto einde = Klok::now() + binnen;
        for (;;) {
            ronde();
            if (klaar()) return true;
            if (Klok::now() >= einde) return false;
            std::this_thread::sleep_for(wachter_pauze);
        }
    }

    platform::LopendeApp app_van(const proef::Proces& pr) {
        auto proces = p->werkruimte.met_pid(pr.pid);
        return proces ? platform::lopende_app(*proces).value_or(platform::LopendeApp{}) : platform::LopendeApp{};
    }
    bool vooraan(const proef::Proces& pr) {
        auto v = p->werkruimte.voorste();
        return v && v->pid == pr.pid;
    }
    std::string adres(const proef::Proces& pr) {
        auto u = platform::lees_adres(*p, app_van(pr));
        return u.soort == platform::AdresUitslag::Adres ? u.adres : std::string();
    }
    // The browser is up, in front and shows `verwacht`.
    bool wacht_op_browser(const proef::Proces& pr, const std::string& verwacht) {
        return wacht_tot(60s, [&] { return vooraan(pr) && adres(pr) == verwacht; });
    }
};

}  // namespace zindra::app::test
