// The guard on a real Linux desktop: real Firefox ESR and Chromium in a
// private headless desktop (Xvfb, a session bus, the accessibility bus,
// openbox), the program's real guard round and its real lock-page server.
// Each test brings up its own desktop and puts the process's environment back
// when it goes: the harness keeps nothing from one desktop to the next, so
// the tests can run one per process (as ctest runs them) or all in one
// process in any order (--gtest_shuffle --gtest_repeat=2).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kern/procent.hpp"
#include "platform/linux/dienst/x11/x11_scherm.hpp"
#include "platform/toestemming.hpp"
#include "tests/steun/processen.hpp"
#include "wachter_opstelling.hpp"

namespace zindra::app::test {
namespace {

using namespace std::chrono_literals;

// A locked site opened in each browser lands on the program's own lock page
// (or, where the tab does not arrive in time, goes behind the lock window);
// an open site is left alone.
class EchteBrowser : public ::testing::TestWithParam<Browsersoort> {};

TEST_P(EchteBrowser, ALockedSiteLandsOnTheLockPageAndAnOpenSiteStays) {
    Opstelling o;
    auto open = o.site_adres("rustig.test", "/open");
    auto browser = o.bureaublad.start_browser(GetParam(), open);
    ASSERT_TRUE(o.wacht_op_browser(browser, open)) << "gelezen: " << o.adres(browser);
    auto app = o.app_van(browser);
    EXPECT_EQ(app.id, naam_van(GetParam()));
    EXPECT_EQ(app.soort, familie(GetParam()));

    for (int i = 0; i < 3; ++i) {
        o.ronde();
        std::this_thread::sleep_for(slot::wachter_pauze);
    }
    EXPECT_EQ(o.adres(browser), open);
    EXPECT_TRUE(o.slot->verzoeken().empty());

    auto dicht = o.site_adres("www.afleiding.test", "/watch?v=1");
    ASSERT_TRUE(o.diensten->tabs->open_in_browser(browser.pid, app.soort, dicht));
    ASSERT_TRUE(wacht_tot(20s, [&] { return o.adres(browser) == dicht; }))
        << "gelezen: " << o.adres(browser) << "; de site kreeg " << o.site.verzoeken().size() << " verzoeken";
    // The tab shows the lock page; on a machine so loaded that the tab did not
    // arrive in time, the browser went behind the lock window instead.
    bool verlegd = false;
    ASSERT_TRUE(o.rondes_tot(20s, [&] {
        verlegd = o.slot->kreeg_200("/slot?") && o.adres(browser).starts_with(o.slot_begin());
        return verlegd || !o.schilden.empty();
    })) << "gelezen: " << o.adres(browser);
    if (verlegd) {
        EXPECT_TRUE(o.schilden.empty()) << "a tab that can be redirected needs no lock window";
    }
    EXPECT_TRUE(o.p->beperking && !o.p->beperking());
}

INSTANTIATE_TEST_SUITE_P(Linux, EchteBrowser, ::testing::Values(Browsersoort::FirefoxEsr, Browsersoort::Chromium),
                         [](const auto& p) { return std::string(p.param == Browsersoort::FirefoxEsr ? "FirefoxEsr" : "Chromium"); });

// The lock page's way back is the page that was locked, scheme and all, also
// when the guard looks while the tab still loads it: Chromium's address field
// then already shows the site, but without "http://" and "www.".
TEST(EchtBureaublad, TheLockPagesWayBackIsTheLockedPageItself) {
    Opstelling o;
    auto dicht = o.site_adres("www.afleiding.test", "/traag/watch?v=1");
    LopendeWachter lus(o);
    auto browser = o.bureaublad.start_browser(Browsersoort::Chromium, dicht);
    std::string terug;
    ASSERT_TRUE(wacht_tot(60s, [&] {
        for (const auto& [regel, status] : o.slot->verzoeken()) {
            auto begin = regel.find("&terug=");
            if (!regel.starts_with("GET /slot?") || begin == std::string::npos) continue;
            begin += 7;
            terug = kern::procent_decodeer(regel.substr(begin, regel.find_first_of("& ", begin) - begin));
            return true;
        }
        return false;
    })) << "de slotpagina werd niet gevraagd; verzoeken: " << o.slot->verzoeken().size();
    EXPECT_EQ(terug, dicht);
}

// A locked application is hidden within one round, and brought back by the
// lock window's way out when the lock opens.
TEST(EchtBureaublad, ALockedAppDisappearsAndComesBackWhenTheLockOpens) {
    Opstelling o;
    auto x = lb::dienst::X11Scherm::verbind();
    // A browser serves as the locked application: it names its process on its windows.
    auto venster = o.bureaublad.start_browser(Browsersoort::Chromium, "about:blank");
    ASSERT_TRUE(wacht_tot(60s, [&] { return o.vooraan(venster); }));
    o.app.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.linux = {{"chromium", "Chromium"}}; });

    o.ronde();
    EXPECT_TRUE(x->iconisch(venster.pid));
    ASSERT_EQ(o.schilden.size(), 1u) << o.schilden_tekst();
    EXPECT_EQ(o.schilden[0].reden, toestand::SchildReden::AppOpSlot);

    o.app.zet([](toestand::Toestand& t, kern::Moment) { t.voorkeuren.bereik = kern::Bereik::Ronde; });
    o.ronde();
    ASSERT_EQ(o.teruggehaald, std::vector{app::toestand::BedekteApp::NaarVoren});
    EXPECT_TRUE(wacht_tot(5s, [&] { return !x->iconisch(venster.pid) && x->actieve_pid() == venster.pid; }));
}

// A stopped browser in front: the guard's own loop keeps its heartbeat fresh
// (the watchdog replaces a guard whose heartbeat is 20 s old) and goes on
// round after round, and once the browser runs again its locked site still
// goes.
TEST(EchtBureaublad, AStoppedBrowserKeepsTheGuardsHeartbeatFresh) {
    Opstelling o;
    auto dicht = o.site_adres("www.afleiding.test", "/watch?v=2");
    o.app.zet([](toestand::Toestand& t, kern::Moment) { t.voorkeuren.bereik = kern::Bereik::Ronde; });  // lock open: only read
    auto browser = o.bureaublad.start_browser(Browsersoort::FirefoxEsr, dicht);
    ASSERT_TRUE(o.wacht_op_browser(browser, dicht)) << "gelezen: " << o.adres(browser);

    ASSERT_EQ(::kill(-browser.pid, SIGSTOP), 0);
    o.app.zet([](toestand::Toestand& t, kern::Moment) { t.voorkeuren.bereik = kern::Bereik::Altijd; });
    const auto& hartslag = o.app.gedeeld.context().hartslag;
    std::set<std::int64_t> slagen;
    std::int64_t oudste_ms = 0;
    {
        LopendeWachter lus(o);
        // Eight rounds in 8 x 0.7 s, with 8 s to spare for calls into the
        // stopped browser that wait out their time-out on a loaded machine.
        auto einde = Klok::now() + 8 * slot::wachter_pauze + 8s;
        while (slagen.size() < 8 && Klok::now() < einde) {
            if (auto h = hartslag.load(); h > 0) {
                slagen.insert(h);
                oudste_ms = std::max(oudste_ms, slot::systeemtijd_ms() - h);
            }
            std::this_thread::sleep_for(50ms);
        }
        ::kill(-browser.pid, SIGCONT);
        EXPECT_EQ(slagen.size(), 8u) << "rondes van de wachter binnen " << (8 * slot::wachter_pauze + 8s).count()
                                     << " ms";
        EXPECT_LT(oudste_ms, 10'000) << "de hartslag was " << oudste_ms << " ms oud";
        EXPECT_TRUE(wacht_tot(20s, [&] { return o.slot->kreeg_200("/slot?"); })) << "gelezen: " << o.adres(browser);
    }
}

// The road without keys closes the locked tab through its close button,
// pressed once however often the close is asked: Chromium keeps a closing
// tab in its tree while it slides it away (a second or more on a loaded
// machine), and a press then closes the tab beside it, the lock page, or
// with no other tab the browser. The stand-in's tabs take seconds to go, as
// Chromium's then do; the guard asks again on the browser's next reads.
TEST(EchtBureaublad, TheLockedTabIsPressedOnceAndTheTabBesideItStays) {
    Opstelling o;
    ASSERT_TRUE(o.diensten->tabs);
    auto& tabs = *o.diensten->tabs;
    constexpr auto soort = platform::BrowserSoort::Chromium;
    constexpr auto gaat = 6s;
    auto venster = o.bureaublad.start(
        {"/usr/bin/python3", ZINDRA_SLUITENDE_TABBLADEN, std::to_string(gaat.count()), "dicht", "slot"});
    ASSERT_TRUE(wacht_tot(60s, [&] { return o.vooraan(venster); }));
    ASSERT_TRUE(wacht_tot(20s, [&] { return static_cast<bool>(tabs.onthoud_tabblad(venster.pid, soort)); }));

    EXPECT_TRUE(wacht_tot(3 * gaat, [&] {
        return static_cast<bool>(tabs.sluit_onthouden(venster.pid, soort, lb::Tabdienst::EnigeTab::OokSluiten));
    })) << "het tabblad ging niet";
    auto tabbladen = [&] {
        std::vector<std::string> namen;
        auto beeld = o.kijker().kijk(venster.pid);
        if (beeld)
            for (const auto& v : beeld->vensters)
                for (const auto& t : v.tabbladen) namen.push_back(t.naam);
        return namen;
    };
    // A tab that a second press sent on its way goes as slowly.
    EXPECT_FALSE(wacht_tot(gaat + 2s, [&] { return !proef::loopt(venster.pid) || tabbladen().size() != 1; }));
    EXPECT_TRUE(proef::loopt(venster.pid)) << "the window closed with its last tab";
    EXPECT_EQ(tabbladen(), std::vector<std::string>{"slot"});
}

// Where the lock page did not come, the locked tab may close only beside
// another: a window's only tab stays, or the window would close and with its
// last window the browser. Chromium's tab list holds a panel beside its tabs.
TEST(EchtBureaublad, AChromiumWindowsOnlyTabStaysWhereItMustNotCloseAlone) {
    Opstelling o;
    ASSERT_TRUE(o.diensten->tabs);
    auto& tabs = *o.diensten->tabs;
    constexpr auto soort = platform::BrowserSoort::Chromium;
    auto dicht = o.site_adres("www.afleiding.test", "/watch?v=enige");
    auto browser = o.bureaublad.start_browser(Browsersoort::Chromium, dicht);
    ASSERT_TRUE(o.wacht_op_browser(browser, dicht)) << "gelezen: " << o.adres(browser);
    ASSERT_TRUE(wacht_tot(20s, [&] { return static_cast<bool>(tabs.onthoud_tabblad(browser.pid, soort)); }));

    EXPECT_FALSE(tabs.sluit_onthouden(browser.pid, soort, lb::Tabdienst::EnigeTab::LatenStaan));
    // A closing window takes a moment.
    EXPECT_FALSE(wacht_tot(3s, [&] { return !proef::loopt(browser.pid); })) << o.bureaublad.verslag(browser);
    EXPECT_EQ(o.adres(browser), dicht);
}

}  // namespace
}  // namespace zindra::app::test

namespace zindra::app::test {
namespace {

// Accessibility switched off: the browser appears in toestemmingNodig behind
// the lock window; asking switches it on, and a Firefox that ran before must
// be restarted (it says so): the restarted one is read, the lock window goes
// and its locked site goes to the lock page.
TEST(EchtBureaublad, AccessibilityOffAsksForPermissionAndARestartedFirefoxIsRead) {
    Opstelling o(true, false);
    EXPECT_EQ(o.p->beperking(), std::string(lb::beperking_toegankelijkheid_uit));
    auto dicht = o.site_adres("www.afleiding.test", "/watch?v=3");
    auto browser = o.bureaublad.start_browser(Browsersoort::FirefoxEsr, dicht);
    ASSERT_TRUE(wacht_tot(60s, [&] { return o.vooraan(browser); }));
    // A Firefox that runs: it has loaded its page (one still starting may
    // catch the switch, or not).
    ASSERT_TRUE(wacht_tot(60s, [&] { return o.site.kreeg_200("/watch?v=3"); }));
    auto app = o.app_van(browser);
    EXPECT_EQ(platform::lees_adres(*o.p, app).soort, platform::AdresUitslag::GeenToestemming);
    EXPECT_EQ(platform::lees_toestemming(*o.p, "firefox-esr"), platform::ToestemmingStand::NogNietGevraagd);

    o.ronde();
    auto nodig = o.app.gedeeld.lees([](const toestand::Toestand& t) { return t.toestemmingNodig; });
    EXPECT_TRUE(nodig.contains("firefox-esr"));
    ASSERT_EQ(o.schilden.size(), 1u) << o.schilden_tekst();
    EXPECT_EQ(o.schilden[0].reden, toestand::SchildReden::GeenToestemming);

    auto aan = Klok::now();
    auto ms = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(Klok::now() - aan).count(); };
    EXPECT_EQ(platform::peil_toestemming(*o.p, "firefox-esr", platform::Vragen::Mag),
              platform::ToestemmingStand::Gegeven);
    EXPECT_TRUE(platform::moet_herstarten(*o.p, "firefox-esr", false));
    o.bureaublad.stop(browser);
    browser = o.bureaublad.start_browser(Browsersoort::FirefoxEsr, dicht);
    // The bounds are for a browser that never comes, not a measure.
    ASSERT_TRUE(o.rondes_tot(60s, [&] { return !o.teruggehaald.empty(); })) << "Firefox bleef zonder boom";
    std::cerr << "gelezen na " << ms() << " ms\n";
    EXPECT_TRUE(o.rondes_tot(30s, [&] { return o.slot->kreeg_200("/slot?"); })) << "gelezen: " << o.adres(browser);
    std::cerr << "slotpagina na " << ms() << " ms\n";
    EXPECT_FALSE(o.p->beperking());
}

// Without a window manager nothing can be hidden: hiding answers false, the
// failure is logged, and the lock window is still raised.
TEST(EchtBureaublad, WithoutAWindowManagerHidingFailsButTheShieldStillShows) {
    Opstelling o(false);
    EXPECT_EQ(o.p->beperking(), std::string(lb::beperking_geen_beheerder));
    auto venster = o.bureaublad.start_browser(Browsersoort::Chromium, "about:blank");
    ASSERT_TRUE(wacht_tot(60s, [&] { return o.vooraan(venster); }));
    EXPECT_FALSE(o.p->werkruimte.verberg(venster.pid));
    o.app.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.linux = {{"chromium", "Chromium"}}; });
    o.ronde();
    ASSERT_EQ(o.schilden.size(), 1u) << o.schilden_tekst();
    EXPECT_EQ(o.schilden[0].reden, toestand::SchildReden::AppOpSlot);
    EXPECT_EQ(o.schilden[0].app->pid, venster.pid);
}

}  // namespace
}  // namespace zindra::app::test
