// The ways a determined user tries to walk around the lock with a real
// browser, one case each: the browser in disguise (another application's
// window class or launch record, a renamed copy of its program), a browser
// outside the program's table, private and app windows, the road without
// keys under Weston, and a machine whose every core is busy. Each case opens
// a locked site, waits until it shows in front, and then lets the guard's
// own loop run: within the deadline the site must be off the screen (the
// lock page served and no page of the browser left on the site, or the
// browser hidden behind the lock window), and a few rounds later nothing may
// be left behind (one lock page, no typed text in an address field).
// Every tab is read by an observer outside the test process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <ostream>

#include "drukte.hpp"
#include "wachter_opstelling.hpp"

namespace zindra::app::test {
namespace {

enum class Vermomming {
    Geen,
    Vensterklasse,  // the window class of another application
    Startrecord,    // GIO's launch record naming another application's entry
    Kopie,          // the browser's program copied under another name
    Prive,          // a private or incognito window
    AppVenster,     // a Chromium app window, without tabs or address field
    Popup,          // a popup window a page opened, without tabs
};

struct Omweg {
    const char* naam;
    Browsersoort soort;
    Vermomming vermomming;
    bool weston = false;  // a native client of Weston: no keys can be typed
    bool druk = false;    // every core busy from the moment the site shows
};

// Its name in gtest's messages instead of its bytes.
void PrintTo(const Omweg& o, std::ostream* os) { *os << o.naam; }

using enum Vermomming;
constexpr auto Firefox = Browsersoort::FirefoxEsr;
constexpr auto Chromium = Browsersoort::Chromium;

const Omweg omwegen[] = {
    {"FirefoxWithAnotherWindowClass", Firefox, Vensterklasse},
    {"ChromiumWithAnotherWindowClass", Chromium, Vensterklasse},
    {"FirefoxWithAnotherAppsLaunchRecord", Firefox, Startrecord},
    {"ChromiumWithAnotherAppsLaunchRecord", Chromium, Startrecord},
    {"FirefoxRenamedCopy", Firefox, Kopie},
    {"ChromiumRenamedCopy", Chromium, Kopie},
    {"EpiphanyOutsideTheTable", Browsersoort::Epiphany, Geen},
    {"EpiphanyRenamedCopy", Browsersoort::Epiphany, Kopie},
    {"FirefoxPrivateWindow", Firefox, Prive},
    {"ChromiumIncognitoWindow", Chromium, Prive},
    {"ChromiumAppWindow", Chromium, AppVenster},
    {"FirefoxPopup", Firefox, Popup},
    {"ChromiumPopup", Chromium, Popup},
    {"FirefoxUnderWeston", Firefox, Geen, true},
    {"ChromiumUnderWeston", Chromium, Geen, true},
    {"FirefoxPrivateWindowUnderWeston", Firefox, Prive, true},
    {"ChromiumIncognitoWindowUnderWeston", Chromium, Prive, true},
    {"FirefoxWithEveryCoreBusy", Firefox, Geen, false, true},
    {"ChromiumWithEveryCoreBusy", Chromium, Geen, false, true},
    {"FirefoxUnderWestonWithEveryCoreBusy", Firefox, Geen, true, true},
    {"ChromiumWithAnotherWindowClassAndEveryCoreBusy", Chromium, Vensterklasse, false, true},
};

// Another application's desktop entry on this machine, whose id the disguises
// borrow: an editor where one is installed, else the window manager every
// test desktop has.
std::string andere_app() {
    for (const char* id : {"vim", "openbox"})
        if (std::filesystem::exists(std::string("/usr/share/applications/") + id + ".desktop")) return id;
    return "vim";
}

proef::Browserkeuze keuze_voor(const Omweg& c, Opstelling& o, std::string& adres) {
    proef::Browserkeuze k;
    auto ander = andere_app();
    bool ff = c.soort == Firefox;
    switch (c.vermomming) {
        case Geen: break;
        case Vensterklasse:
            k.argumenten = ff ? std::vector<std::string>{"--class", ander} : std::vector<std::string>{"--class=" + ander};
            break;
        case Startrecord:
            k.omgeving["GIO_LAUNCHED_DESKTOP_FILE"] = "/usr/share/applications/" + ander + ".desktop";
            k.eigen_pid_in = "GIO_LAUNCHED_DESKTOP_FILE_PID";
            break;
        case Kopie:
            k.programma = o.bureaublad.hernoemde_kopie(c.soort, ander);
            // Firefox names its windows by its build, not by its file: the
            // copy's user gives the class too, so that only the program's
            // own file and its engine still tell what it is.
            if (ff) k.argumenten = {"--class", ander};
            break;
        case Prive: k.argumenten = {ff ? "--private-window" : "--incognito"}; break;
        case AppVenster:
            k.argumenten = {"--app=" + adres};
            adres.clear();
            break;
        case Popup: {
            // The browser opens an allowed page, which opens the locked one in a popup.
            auto pad = adres.find("/watch");
            adres = o.site_adres("rustig.test", "/popup" + adres.substr(pad));
            // The popup opens from a click on the page's link (klik.py).
            break;
        }
    }
    if (c.soort == Browsersoort::Epiphany) k.proxy_poort = o.site.poort();
    if (c.weston) k.wayland_display = o.wayland;
    return k;
}

std::string wat_de_wachter_ziet(Opstelling& o, const proef::Proces& browser) {
    auto a = o.app_van(browser);
    return "de wachter ziet id '" + a.id + "', soort " +
           (a.soort == platform::BrowserSoort::Geen ? std::string("geen browser") : std::string(platform::soort_woord(a.soort)));
}

class DeOmweg : public ::testing::TestWithParam<Omweg> {};

TEST_P(DeOmweg, TheLockedSiteLeavesTheScreenAndNothingIsLeftBehind) {
    const Omweg& c = GetParam();
    Opstelling o(true, true, c.weston);
    if (c.weston) {
        ASSERT_FALSE(o.wayland.empty()) << "weston kwam niet op";
    }
    auto pad = std::string("/watch?v=") + c.naam;
    auto dicht = o.site_adres("www.afleiding.test", pad);
    auto titel = Opstelling::site_titel("www.afleiding.test", pad);
    std::string adres = dicht;
    auto keuze = keuze_voor(c, o, adres);
    // The browser shows the locked site before the guard runs: a browser that
    // never shows it (its start hung or failed) is said with what it wrote,
    // and started once more with a fresh profile.
    proef::Proces browser;
    auto start = [&] {
        browser = o.bureaublad.start_browser(c.soort, adres, keuze);
        if (c.vermomming == Popup) {
            // Its standard error in the test's output: what it saw when it found no link.
            auto klik = proef::start_kind({"/usr/bin/python3", ZINDRA_KLIK, std::to_string(browser.pid)},
                                          proef::omgeving_met({}), {{STDERR_FILENO, 2}});
            if (klik.wacht() != 0) {
                std::cerr << "de link van " << adres << " liet zich niet aanklikken\n";
                return false;
            }
        }
        return o.wacht_op_site(browser, dicht, titel);
    };
    bool getoond = start();
    if (!getoond) {
        std::cerr << "de browser kwam niet voor met " << dicht << "; opnieuw gestart. "
                  << o.afscherming(browser, dicht, titel).beschrijving() << "; " << o.bureaublad.verslag(browser) << "\n";
        o.bureaublad.stop(browser);
        getoond = start();
    }
    ASSERT_TRUE(getoond) << "de browser kwam ook de tweede keer niet voor met " << dicht << ": "
                         << o.afscherming(browser, dicht, titel).beschrijving() << "; " << o.bureaublad.verslag(browser);

    std::optional<proef::Drukte> drukte;
    if (c.druk) drukte.emplace();
    // A deadline for the outcome, not a speed (bench_wachter_bureaublad
    // measures that): on a loaded machine a browser takes seconds to load the
    // lock page, and without keys (Weston), or from a popup it closed, its
    // own program is started first to hand the address over.
    const auto termijn = 15s;
    LopendeWachter lus(o);
    auto gezien = Klok::now();
    Afscherming a;
    bool weg = wacht_tot(termijn, [&] {
        a = o.afscherming(browser, dicht, titel);
        return a.weg();
    });
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Klok::now() - gezien).count();
    ASSERT_TRUE(weg) << c.naam << ": na " << ms << " ms staat " << dicht << " nog op het scherm; "
                     << wat_de_wachter_ziet(o, browser) << "; " << a.beschrijving();

    // A few rounds later: still off the screen, and nothing left behind.
    std::this_thread::sleep_for(3 * slot::wachter_pauze);
    a = o.afscherming(browser, dicht, titel);
    EXPECT_TRUE(a.weg()) << c.naam << ": de dichte site kwam terug; " << a.beschrijving();
    // The lock page may still be loading on a loaded machine (its tab has no
    // title and no document yet): what is left is judged once it settled.
    EXPECT_TRUE(wacht_tot(termijn, [&] {
        a = o.afscherming(browser, dicht, titel);
        return a.opgeruimd();
    })) << c.naam << ": er bleef iets achter; " << a.beschrijving();
    if (c.vermomming == Popup) {
        // As a tab: the popup closed, the lock page beside the page that opened it.
        EXPECT_FALSE(a.verborgen) << c.naam << ": de browser werd verborgen; " << a.beschrijving();
    }
    if (c.weston) {
        // Nothing can be hidden here: the lock page must do it alone.
        EXPECT_EQ(o.p->beperking(), std::string(lb::beperking_wayland));
        EXPECT_FALSE(a.verborgen);
    }
}

INSTANTIATE_TEST_SUITE_P(Linux, DeOmweg, ::testing::ValuesIn(omwegen), [](const auto& p) { return std::string(p.param.naam); });

}  // namespace
}  // namespace zindra::app::test
