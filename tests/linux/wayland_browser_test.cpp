// A locked site in Firefox ESR and Chromium as native Wayland clients of
// sway, KWin and GNOME Shell, each compositor headless in a namespace of its
// own and chosen by the program's desktop service as in the program, with the
// guard's own loop: the tab must reach the lock page, and no tab of the
// locked site may be left. Keys cannot be typed into another client on
// Wayland, so this is the road without keys (the lock page opened in the
// running browser, the locked tab closed through its close button). Every tab
// is read by the observer outside the test process; the browsers reach the
// test's loopback servers, so they run beside the compositor's namespace, as
// root like the rest of the desktop tests (sway itself runs as nobody).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "gnome_sessie.hpp"
#include "kwin_opstelling.hpp"
#include "slotsites.hpp"
#include "sway_opstelling.hpp"
#include "virtueel_toetsenbord.hpp"

namespace zindra::app::test {
namespace {

using namespace std::chrono_literals;
using proef::Browsersoort;
using proef::wacht_tot;

// One Wayland desktop with its services and the guard wired over them.
class WaylandBureau {
public:
    virtual ~WaylandBureau() = default;
    virtual Bewaking& bewaking() = 0;
    // The browser as a native client of this compositor, with a fresh profile.
    virtual proef::Proces start_browser(Browsersoort soort, const std::string& adres) = 0;
    // A second window of the first browser started, on `adres`.
    virtual void nieuw_venster(Browsersoort soort, const std::string& adres) = 0;
    // What a user's click on the window does, where a new window of a client
    // without an activation token stays unfocused in a session without input.
    virtual void klik(const proef::Proces&) {}
    // The compositor's own account of the browser's windows, for a failure's message.
    virtual std::string vensters(const proef::Proces&) { return {}; }
    // Ends a browser this desktop started; what its browsers wrote.
    virtual void stop_browser(const proef::Proces& b) = 0;
    virtual std::string verslag(const proef::Proces& b) const = 0;
};

// Browsers outside a namespace of their own, with profiles in one folder and
// what they write in one file there.
class Browsers {
public:
    proef::Proces start(Browsersoort soort, const std::string& adres, const std::string& wayland) {
        proef::Browserkeuze k;
        k.wayland_display = wayland;
        huidig_ = profielen_++;
        lijst_.push_back(proef::start_browser(map_.pad / std::to_string(huidig_), soort, adres, k, uitvoer_.doorgaven()));
        return lijst_.back().proces();
    }
    void stop(const proef::Proces& b) {
        for (auto& k : lijst_)
            if (k.pid() == b.pid) k.stop();
    }
    std::string verslag(const proef::Proces& b) const { return uitvoer_.verslag(b, "de browsers"); }
    // A new window of the browser started last, as a user's second start of
    // the browser opens one: that start hands the address to the running
    // browser and ends.
    void nieuw_venster(Browsersoort soort, const std::string& adres, const std::string& wayland) {
        proef::Browserkeuze k;
        k.wayland_display = wayland;
        k.argumenten = {"--new-window"};
        lijst_.push_back(proef::start_browser(map_.pad / std::to_string(huidig_), soort, adres, k, uitvoer_.doorgaven()));
    }

private:
    proef::TijdelijkeMap map_;
    proef::Uitvoerlog uitvoer_{map_.pad / "uitvoer.log"};
    std::size_t profielen_ = 0;
    std::size_t huidig_ = 0;
    std::vector<proef::Kindproces> lijst_;  // stop before their profiles go
};

// sway as nobody in its namespaces; the session and accessibility buses of
// the X11 harness (its display stays unused), which the browsers and the
// desktop service share. A real seat has a keyboard, and only a client with
// the keyboard's focus has an active frame (Chromium has windows beside the
// one it shows, so the active one is what tells them apart): the headless
// seat gets one.
class SwayBureau final : public WaylandBureau {
public:
    Bewaking& bewaking() override { return sway_; }
    proef::Proces start_browser(Browsersoort soort, const std::string& adres) override {
        // By the socket's path: the session's runtime folder is nobody's, and
        // Firefox refuses to run as root in a session of another user.
        return browsers_.start(soort, adres, (sway_.sessie.runtime() / sway_.sessie.wayland()).string());
    }
    void nieuw_venster(Browsersoort soort, const std::string& adres) override {
        browsers_.nieuw_venster(soort, adres, (sway_.sessie.runtime() / sway_.sessie.wayland()).string());
    }
    std::string vensters(const proef::Proces& b) override {
        std::string uit;
        for (const auto& v : sway_.vensters(b.pid))
            uit += std::string(v.gefocust ? "gefocust" : "") + (v.verborgen ? " verborgen" : "") + "; ";
        return uit;
    }

    void stop_browser(const proef::Proces& b) override { browsers_.stop(b); }
    std::string verslag(const proef::Proces& b) const override { return browsers_.verslag(b); }

private:
    proef::Bureaublad bussen_{false, true};
    SwayOpstelling sway_{SwayOpstelling::Dienstomgeving::MetBureaublad};
    proef::VirtueelToetsenbord toetsenbord_{(sway_.sessie.runtime() / sway_.sessie.wayland()).string()};
    Browsers browsers_;
};

class KWinBureau final : public WaylandBureau {
public:
    Bewaking& bewaking() override { return kwin_; }
    proef::Proces start_browser(Browsersoort soort, const std::string& adres) override {
        return browsers_.start(soort, adres, kwin_.kwin.wayland());
    }
    void nieuw_venster(Browsersoort soort, const std::string& adres) override {
        browsers_.nieuw_venster(soort, adres, kwin_.kwin.wayland());
    }
    std::string vensters(const proef::Proces& b) override {
        std::string uit;
        for (const auto& v : kwin_.kwin.vensters_van(b.pid))
            uit += v.klasse + (v.actief ? " actief" : "") + (v.geminimaliseerd ? " geminimaliseerd" : "") + "; ";
        return uit;
    }

    void stop_browser(const proef::Proces& b) override { browsers_.stop(b); }
    std::string verslag(const proef::Proces& b) const override { return browsers_.verslag(b); }

private:
    KWinOpstelling kwin_;
    Browsers browsers_;
};

// GNOME Shell after the login that follows the program's install, so with
// its extension active. Lives only in the private namespace, where the
// browsers and the test's servers share the loopback.
class GnomeBureau final : public WaylandBureau {
public:
    GnomeBureau() {
        if (!shell_.start_met_uitbreiding()) throw std::runtime_error("GNOME Shell kwam niet op:\n" + shell_.shell_log());
        // Before any browser starts.
        if (!lb::Toegankelijkheidsschakelaar::zet(true)) throw std::runtime_error("de toegankelijkheid ging niet aan");
        diensten_ = gnome::maak_gnome_diensten();
        bewaking_.bewaak(*diensten_->platform);
    }
    Bewaking& bewaking() override { return bewaking_; }
    proef::Proces start_browser(Browsersoort soort, const std::string& adres) override {
        return browsers_.start(soort, adres, shell_.wayland());
    }
    void nieuw_venster(Browsersoort soort, const std::string& adres) override {
        browsers_.nieuw_venster(soort, adres, shell_.wayland());
    }
    void klik(const proef::Proces& b) override {
        if (wacht_tot(60s, [&] { return shell_.heeft_venster(b.pid); })) (void)shell_.activeer(b.pid);
    }
    std::string vensters(const proef::Proces&) override { return shell_.beschrijf(); }
    gnome::GnomeSessie& shell() { return shell_; }
    // Raises a window of `pid` above the others, as the program raises its lock window.
    bool verhef(std::int32_t pid) { return static_cast<bool>(diensten_->vensters->verhef_eigen(pid)); }

    void stop_browser(const proef::Proces& b) override { browsers_.stop(b); }
    std::string verslag(const proef::Proces& b) const override { return browsers_.verslag(b); }

private:
    gnome::GnomeSessie shell_;
    std::unique_ptr<lb::Sessiediensten> diensten_;
    Bewaking bewaking_;
    Browsers browsers_;
};

enum class Compositor { Sway, KWin, Gnome };

struct Geval {
    const char* naam;
    Compositor compositor;
    Browsersoort browser;
};

void PrintTo(const Geval& g, std::ostream* os) { *os << g.naam; }

std::unique_ptr<WaylandBureau> maak(Compositor c) {
    switch (c) {
        case Compositor::Sway: return std::make_unique<SwayBureau>();
        case Compositor::KWin: return std::make_unique<KWinBureau>();
        case Compositor::Gnome: return std::make_unique<GnomeBureau>();
    }
    return nullptr;
}

// The sites locked in the guard's application and the locked page a case
// visits on them: its address, its title and the start of the lock page's.
struct DichteSite : Slotsites {
    std::string dicht, titel, slotpagina;
    DichteSite(Bewaking& b, const std::string& pad) {
        sluit_sites(b);
        dicht = site_adres("www.afleiding.test", pad);
        titel = site_titel("www.afleiding.test", pad);
        slotpagina = slot_begin();
    }
};

// The browser started on `adres` and, as `getoond` says, in front with it
// before the guard runs; `stand` describes it for a message. A browser that
// never gets there (its start hung or failed) is said with what it wrote and
// started once more with a fresh profile; none when that one fails too.
std::optional<proef::Proces> start_vooraan(WaylandBureau& w, Browsersoort soort, const std::string& adres,
                                           const std::function<bool(const proef::Proces&)>& getoond,
                                           const std::function<std::string(const proef::Proces&)>& stand) {
    for (int keer = 1; keer <= 2; ++keer) {
        auto eind = std::chrono::steady_clock::now() + 60s;
        auto browser = w.start_browser(soort, adres);
        w.klik(browser);
        auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(eind - std::chrono::steady_clock::now());
        if (wacht_tot(std::max<std::chrono::milliseconds>(rest, 1s), [&] { return getoond(browser); })) return browser;
        std::cerr << "de browser kwam niet vooraan met " << adres << (keer == 1 ? ", opnieuw gestart" : "") << ": "
                  << stand(browser) << "; " << w.verslag(browser) << "\n";
        w.stop_browser(browser);
    }
    return std::nullopt;
}

class OpWayland : public ::testing::TestWithParam<Geval> {};

TEST_P(OpWayland, ALockedSiteReachesTheLockPageWithNoLockedTabLeft) {
    const Geval& g = GetParam();
    // The compositors run in namespaces of their own, which only root can make.
    ASSERT_TRUE(proef::WaylandSessie::mogelijk()) << "een eigen naamruimte vraagt root";
    if (g.compositor == Compositor::Gnome && !gnome::afgezonderd_nu()) {
        EXPECT_EQ(gnome::draai_afgezonderd(), 0);
        return;
    }
    auto bureau = maak(g.compositor);
    auto& b = bureau->bewaking();
    DichteSite s(b, std::string("/watch?v=") + g.naam);

    std::optional<proef::Browserbeeld> beeld;
    auto toon = [&] { return beeld ? beeld->beschrijving() : std::string("\n  (de waarnemer antwoordde niet)"); };
    // In front as the window system says (a headless seat has no keyboard,
    // so no frame need be active), and the site showing.
    auto gestart = start_vooraan(
        *bureau, g.browser, s.dicht,
        [&](const proef::Proces& p) {
            beeld = s.kijker().kijk(p.pid);
            return b.vooraan(p.pid) && beeld && beeld->paginas(s.titel, s.dicht) > 0;
        },
        [&](const proef::Proces& p) {
            return std::string("vooraan: ") + (b.vooraan(p.pid) ? "ja" : "nee") + "; vensters: " + bureau->vensters(p) + toon();
        });
    ASSERT_TRUE(gestart) << "de browser kwam ook de tweede keer niet vooraan met " << s.dicht;
    const proef::Proces browser = *gestart;

    std::size_t dichte = 0, slotpaginas = 0;
    auto kijk = [&] {
        beeld = s.kijker().kijk(browser.pid);
        dichte = beeld ? beeld->paginas(s.titel, s.dicht) : 1;
        slotpaginas = beeld ? beeld->paginas("Zindra", s.slotpagina) : 0;
        return s.slot->kreeg_200("/slot?") && beeld && beeld->gevonden && dichte == 0 && slotpaginas > 0;
    };
    auto stand = [&] {
        return "lock page " + std::string(s.slot->kreeg_200("/slot?") ? "served" : "not served") + ", " +
               std::to_string(dichte) + " locked page(s), " + std::to_string(slotpaginas) + " lock page(s), " +
               std::to_string(b.schilden_nu()) + " lock window(s), beperking: " +
               b.p->beperking().value_or("geen") + "; vensters: " + bureau->vensters(browser) + toon() + "\n" +
               bureau->verslag(browser);
    };
    {
        LopendeWachter lus(b);
        // The road without keys starts the browser's own program to hand the
        // address over: seconds on a loaded machine.
        ASSERT_TRUE(wacht_tot(20s, kijk)) << g.naam << ": " << stand();
        // A few rounds later it has stayed so, with one lock page and nothing typed.
        std::this_thread::sleep_for(3 * slot::wachter_pauze);
        EXPECT_TRUE(kijk()) << g.naam << ": the locked site came back; " << stand();
    }
    EXPECT_EQ(slotpaginas, 1u) << stand();
    EXPECT_EQ(b.schilden_nu(), 0u) << "the browser was hidden instead; " << stand();
    ASSERT_TRUE(beeld);
    EXPECT_TRUE(beeld->restanten().empty()) << stand();
}

// A browser whose window shows an allowed page opens a new window on a
// locked site, and then another on another locked page: each is read in its
// turn and reaches the lock page, with no tab of the locked site left and the
// browser not hidden as a whole.
class TweedeVenster : public ::testing::TestWithParam<Geval> {};

TEST_P(TweedeVenster, ASecondWindowOnALockedSiteReachesTheLockPage) {
    const Geval& g = GetParam();
    ASSERT_TRUE(proef::WaylandSessie::mogelijk()) << "een eigen naamruimte vraagt root";
    auto bureau = maak(g.compositor);
    auto& b = bureau->bewaking();
    Slotsites s;
    s.sluit_sites(b);
    const auto vrij = s.site_adres("rustig.test", "/vrij");
    const auto slotpagina = s.slot_begin();
    // Each new window on a page of its own, so each gets a lock page of its own.
    struct Pagina {
        std::string adres, titel;
    };
    std::vector<Pagina> dichte_paginas;
    for (int keer = 1; keer <= 2; ++keer) {
        auto pad = "/watch?v=" + std::to_string(keer) + "-" + g.naam;
        dichte_paginas.push_back({s.site_adres("www.afleiding.test", pad), Slotsites::site_titel("www.afleiding.test", pad)});
    }

    auto gestart = start_vooraan(
        *bureau, g.browser, vrij,
        [&](const proef::Proces& p) {
            auto beeld = s.kijker().kijk(p.pid);
            return b.vooraan(p.pid) && beeld && beeld->paginas(Slotsites::site_titel("rustig.test", "/vrij"), vrij) > 0;
        },
        [&](const proef::Proces& p) { return "vensters: " + bureau->vensters(p); });
    ASSERT_TRUE(gestart) << "de browser kwam ook de tweede keer niet vooraan met " << vrij;
    const proef::Proces browser = *gestart;

    std::optional<proef::Browserbeeld> beeld;
    std::size_t dichte = 0, slotpaginas = 0;
    auto kijk = [&](std::size_t vensters) {
        beeld = s.kijker().kijk(browser.pid);
        dichte = 0;
        for (const auto& p : dichte_paginas) dichte += beeld ? beeld->paginas(p.titel, p.adres) : 1;
        slotpaginas = beeld ? beeld->paginas("Zindra", slotpagina) : 0;
        return beeld && beeld->gevonden && dichte == 0 && slotpaginas >= vensters;
    };
    auto stand = [&] {
        return std::to_string(dichte) + " locked page(s), " + std::to_string(slotpaginas) + " lock page(s), " +
               std::to_string(b.schilden_nu()) + " lock window(s): " + b.schilden_tekst() +
               "vensters: " + bureau->vensters(browser) +
               (beeld ? beeld->beschrijving() : std::string("\n  (de waarnemer antwoordde niet)"));
    };
    {
        LopendeWachter lus(b);
        for (std::size_t keer = 1; keer <= dichte_paginas.size(); ++keer) {
            SCOPED_TRACE(keer);
            bureau->nieuw_venster(g.browser, dichte_paginas[keer - 1].adres);
            EXPECT_TRUE(wacht_tot(30s, [&] { return kijk(keer); })) << g.naam << ": " << stand();
            std::this_thread::sleep_for(3 * slot::wachter_pauze);
            EXPECT_TRUE(kijk(keer)) << g.naam << ": the locked site came back; " << stand();
        }
    }
    EXPECT_EQ(b.schilden_nu(), 0u) << "the browser was hidden instead; " << stand();
    ASSERT_TRUE(beeld);
    EXPECT_TRUE(beeld->restanten().empty()) << stand();
}

// While the lock window is up (raised above the others, with the focus),
// GNOME Shell opens a new window without the focus. A browser started then
// on a locked site shows it beside the lock window: the site must leave the
// screen all the same, to the lock page or with the browser behind the lock
// window, and stay gone.
class ZonderFocus : public ::testing::TestWithParam<Geval> {};

TEST_P(ZonderFocus, ABrowserOpenedBesideTheLockWindowDoesNotKeepTheLockedSiteInSight) {
    const Geval& g = GetParam();
    ASSERT_TRUE(proef::WaylandSessie::mogelijk()) << "een eigen naamruimte vraagt root";
    if (!gnome::afgezonderd_nu()) {
        EXPECT_EQ(gnome::draai_afgezonderd(), 0);
        return;
    }
    GnomeBureau bureau;
    auto& b = bureau.bewaking();
    DichteSite s(b, std::string("/watch?v=zonder-focus-") + g.naam);

    // The stand-in for the lock window, raised as the program raises its own.
    auto schild = bureau.shell().start_gtk("gtk3-widget-factory", false);
    ASSERT_TRUE(wacht_tot(60s, [&] { return bureau.shell().heeft_venster(schild.pid()); })) << bureau.shell().beschrijf();
    ASSERT_TRUE(bureau.verhef(schild.pid()));
    ASSERT_TRUE(wacht_tot(20s, [&] { return bureau.shell().voorste() == schild.pid(); })) << bureau.shell().beschrijf();

    LopendeWachter lus(b);
    auto browser = bureau.start_browser(g.browser, s.dicht);
    bool vooraan_geweest = false, verborgen = false;
    std::size_t dichte = 0, slotpaginas = 0;
    std::optional<proef::Browserbeeld> beeld;
    auto weg = [&] {
        vooraan_geweest = vooraan_geweest || bureau.shell().voorste() == browser.pid;
        verborgen = bureau.shell().verborgen(browser.pid);
        beeld = s.kijker().kijk(browser.pid);
        dichte = beeld ? beeld->paginas(s.titel, s.dicht) : 1;
        slotpaginas = beeld ? beeld->paginas("Zindra", s.slotpagina) : 0;
        return verborgen || (beeld && beeld->gevonden && dichte == 0 && slotpaginas > 0);
    };
    auto stand = [&] {
        return std::to_string(dichte) + " locked page(s), " + std::to_string(slotpaginas) + " lock page(s), " +
               (verborgen ? "hidden" : "not hidden") + ", " + std::to_string(b.schilden_nu()) +
               " lock window(s); vensters: " + bureau.shell().beschrijf() +
               (beeld ? beeld->beschrijving() : std::string("\n  (de waarnemer antwoordde niet)")) + "\n" +
               bureau.verslag(browser);
    };
    // A fresh browser takes seconds to show its page on a loaded machine;
    // one that cannot be read beside the lock window goes after ten.
    EXPECT_TRUE(wacht_tot(40s, weg)) << g.naam << ": the locked site stayed in sight; " << stand();
    std::this_thread::sleep_for(3 * slot::wachter_pauze);
    EXPECT_TRUE(weg()) << g.naam << ": the locked site came back; " << stand();
    EXPECT_FALSE(vooraan_geweest) << "GNOME gave the new browser the focus: this case needs one without";
}

INSTANTIATE_TEST_SUITE_P(Linux, ZonderFocus,
                         ::testing::Values(Geval{"GnomeFirefox", Compositor::Gnome, Browsersoort::FirefoxEsr},
                                           Geval{"GnomeChromium", Compositor::Gnome, Browsersoort::Chromium}),
                         [](const auto& p) { return std::string(p.param.naam); });

INSTANTIATE_TEST_SUITE_P(Linux, OpWayland,
                         ::testing::Values(Geval{"SwayFirefox", Compositor::Sway, Browsersoort::FirefoxEsr},
                                           Geval{"SwayChromium", Compositor::Sway, Browsersoort::Chromium},
                                           Geval{"KWinFirefox", Compositor::KWin, Browsersoort::FirefoxEsr},
                                           Geval{"KWinChromium", Compositor::KWin, Browsersoort::Chromium},
                                           Geval{"GnomeFirefox", Compositor::Gnome, Browsersoort::FirefoxEsr},
                                           Geval{"GnomeChromium", Compositor::Gnome, Browsersoort::Chromium}),
                         [](const auto& p) { return std::string(p.param.naam); });

INSTANTIATE_TEST_SUITE_P(Linux, TweedeVenster,
                         ::testing::Values(Geval{"SwayChromium", Compositor::Sway, Browsersoort::Chromium}),
                         [](const auto& p) { return std::string(p.param.naam); });

}  // namespace
}  // namespace zindra::app::test
