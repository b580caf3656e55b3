// The guard wired as the application wires it, on a private desktop with
// the session's services chosen as the program chooses them, the test sites,
// and the real lock-page server behind a recording pass-through. Shared by
// the desktop tests and the desktop benchmark.
#pragma once

#include <unistd.h>

#include <iostream>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "tests/app/app_opstelling.hpp"
#include "app/integratie/sessiediensten.hpp"
#include "app/slot/slotserver.hpp"
#include "bewaking.hpp"
#include "platform/procbestand.hpp"
#include "slotsites.hpp"
#include "bureaublad.hpp"
#include "platform/browser.hpp"
#include "platform/linux/sessiediensten.hpp"
#include "platform/linux/dienst/x11/x11_scherm.hpp"
#include "proefserver.hpp"
#include "tabkijker.hpp"

namespace zindra::app::test {

using namespace std::chrono_literals;
using Klok = std::chrono::steady_clock;
using proef::Browsersoort;
using proef::wacht_tot;
namespace lb = platform::linuxos;

inline const char* naam_van(Browsersoort s) {
    switch (s) {
        case Browsersoort::FirefoxEsr: return "firefox-esr";
        case Browsersoort::Chromium: return "chromium";
        case Browsersoort::Epiphany: return "epiphany";
    }
    return "";
}
inline platform::BrowserSoort familie(Browsersoort s) {
    switch (s) {
        case Browsersoort::FirefoxEsr: return platform::BrowserSoort::Firefox;
        case Browsersoort::Chromium: return platform::BrowserSoort::Chromium;
        case Browsersoort::Epiphany: break;
    }
    return platform::BrowserSoort::Geen;
}

// What a test sees of a browser after the guard acted on its locked site.
struct Afscherming {
    bool verborgen = false;     // every window of it iconic
    std::size_t schilden = 0;   // lock windows raised
    bool slotpagina = false;    // the lock page was served
    std::optional<proef::Browserbeeld> beeld;
    std::size_t dichte_paginas = 0;  // pages still on the locked site
    std::size_t slotpaginas = 0;     // pages on the lock page
    std::vector<std::string> restanten;
    char proces = '?';  // the browser process's state letter, or 'X' once it is gone (a zombie is 'Z')

    // The locked site is off the screen: the browser hidden behind the lock
    // window, or the lock page served and no page of the browser left on the
    // site (redirected, or its tab or window closed).
    bool weg() const { return (verborgen && schilden > 0) || (slotpagina && beeld && beeld->gevonden && dichte_paginas == 0); }
    // Nothing left behind: where the browser stays on screen, exactly one
    // lock page and no typed text in an address field.
    bool opgeruimd() const { return verborgen || (slotpaginas == 1 && restanten.empty()); }

    std::string beschrijving() const {
        std::string uit = std::string(verborgen ? "verborgen" : "niet verborgen") + ", " + std::to_string(schilden) +
                          " slotvenster(s), slotpagina " + (slotpagina ? "gediend" : "niet gediend") + ", " +
                          std::to_string(dichte_paginas) + " pagina('s) op de dichte site, " +
                          std::to_string(slotpaginas) + " slotpagina('s)";
        for (const auto& r : restanten) uit += ", getypt restant " + r;
        if (proces == 'X' || proces == 'Z') uit += ", het browserproces is weg";
        return uit + (beeld ? beeld->beschrijving() : std::string("\n  (de waarnemer antwoordde niet)"));
    }
};

// A desktop, the session's services chosen as the program chooses them, the
// sites, the lock-page server behind a recording pass-through, and the guard.
struct Opstelling : Bewaking, Slotsites {
    proef::Bureaublad bureaublad;
    std::unique_ptr<lb::Sessiediensten> diensten;
    std::string wayland;
    std::unique_ptr<lb::dienst::X11Scherm> x;

    explicit Opstelling(bool beheerder = true, bool toegankelijk = true, bool op_wayland = false)
        : bureaublad(beheerder, toegankelijk) {
        if (op_wayland) wayland = bureaublad.start_weston().value_or("");
        {
            // The services are chosen once, by what the session offers now.
            proef::Omgevingswaarde sessie("WAYLAND_DISPLAY", op_wayland ? wayland.c_str() : nullptr);
            // The desktop's own lines (the desktop service's start and replacement) in the test's output.
            auto log = [](platform::LogNiveau n, std::string_view doel, const std::string& tekst) {
                std::cerr << (n == platform::LogNiveau::Debug ? "(debug) " : "") << doel << ": " << tekst << "\n";
            };
            diensten = lb::maak_sessiediensten(log, ZINDRA_BUREAUDIENST);
        }
        x = lb::dienst::X11Scherm::verbind();

        bewaak(*diensten->platform);
        sluit_sites(*this);
    }

    platform::LopendeApp app_van(const proef::Proces& pr) {
        auto proces = p->werkruimte.met_pid(pr.pid);
        return proces ? platform::lopende_app(*proces).value_or(platform::LopendeApp{}) : platform::LopendeApp{};
    }
    using Bewaking::vooraan;
    bool vooraan(const proef::Proces& pr) { return vooraan(pr.pid); }
    std::string adres(const proef::Proces& pr) {
        auto u = platform::lees_adres(*p, app_van(pr));
        return u.soort == platform::AdresUitslag::Adres ? u.adres : std::string();
    }
    // The browser is up, in front and shows `verwacht`.
    bool wacht_op_browser(const proef::Proces& pr, const std::string& verwacht) {
        return wacht_tot(60s, [&] { return vooraan(pr) && adres(pr) == verwacht; });
    }

    Afscherming afscherming(const proef::Proces& pr, const std::string& dicht, const std::string& dicht_titel) {
        Afscherming a;
        a.verborgen = x && x->iconisch(pr.pid);
        a.schilden = schilden_nu();
        a.slotpagina = slot->kreeg_200("/slot?");
        a.beeld = kijker().kijk(pr.pid);
        auto stat = platform::lees_procbestand("/proc/" + std::to_string(pr.pid) + "/stat");
        if (stat.empty()) a.proces = 'X';
        else if (auto st = platform::stat_veld(stat, 3); st && !st->empty()) a.proces = st->front();
        if (a.beeld) {
            a.dichte_paginas = a.beeld->paginas(dicht_titel, dicht);
            a.slotpaginas = a.beeld->paginas("Zindra", slot_begin());
            a.restanten = a.beeld->restanten();
        }
        return a;
    }
};

}  // namespace zindra::app::test
