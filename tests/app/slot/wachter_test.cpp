#include "tests/steun/log_opname.hpp"
#include <gtest/gtest.h>

#include <thread>

#include "app/basis/log.hpp"
#include "tests/steun/nepschil.hpp"
#include "app/slot/wachter.hpp"
#include "tests/app/app_opstelling.hpp"
#include "tests/app/hulp/wachten.hpp"
#include "fakes/nep_tabs.hpp"

namespace zindra::app::test {
namespace {

using namespace std::chrono_literals;
using namespace slot;
namespace nep = platform::nep;

// A guard over a simulated desktop whose lock-window operations are recorded.
template <class Bureau>
struct Wachterproef : AppOpstelling {
    Bureau n;
    nep::NepBureaublad& d = n.bureau;
    std::shared_ptr<Wachter> w = std::make_shared<Wachter>(gedeeld, n.platform);
    Wachtergeheugen m{4242, {}, {}, {}};
    std::vector<toestand::SchildDoel> getoond;
    std::vector<toestand::BedekteApp> teruggehaald;

    Wachterproef() {
        w->toon_schild = [this](toestand::SchildDoel doel) {
            getoond.push_back(doel);
            gedeeld.zonder_vastleggen([&](toestand::Toestand& t) { t.schild = doel; });
        };
        w->haal_app_terug = [this](toestand::BedekteApp terug) {
            teruggehaald.push_back(terug);
            gedeeld.zonder_vastleggen([](toestand::Toestand& t) { t.schild.reset(); });
        };
        w->beoordeel = [](std::string_view adres, const Slotbeeld& b) {
            Oordeel o;
            o.dicht = adres.find("youtube") != std::string_view::npos && b.dicht;
            o.naam = "youtube.com";
            return o;
        };
        w->slotpagina_adres = [](const Slotbeeld& b, const Oordeel& o) {
            return "http://127.0.0.1:" + std::to_string(b.poort) + "/slot?naam=" + o.naam;
        };
        zet([](toestand::Toestand& t, kern::Moment) { t.slotPoort = 4100; });
    }
    std::size_t beelden() {
        std::size_t aantal = 0;
        for (auto& naam : vensters.namen()) aantal += naam == "beeld";
        return aantal;
    }
    void open_slot() {
        zet([](toestand::Toestand& t, kern::Moment) { t.voorkeuren.bereik = kern::Bereik::Ronde; });
    }
    void ronde() {
        wachter_ronde(*w, m);
        afgifte.voer_uit();
    }
    // Rounds 700 ms apart on both clocks, as the loop runs them.
    void rondes(int aantal) {
        for (int i = 0; i < aantal; ++i) {
            tijd.loop(700);
            d.verstrijk(700ms);
            ronde();
        }
    }
};

// The default: the desktop as this computer's back end shows it, applications
// by their desktop entries and the browsers behind the tab service.
struct WachterOpstelling : Wachterproef<nep::NepLinuxPlatform> {
    nep::NepTabs& tabs = n.tabs;

    void voor(std::int32_t pid, const nep::DesktopApp& app) {
        std::lock_guard s(d.slot);
        d.processen[pid] = nep::linux_proces(map.pad, pid, app);
        d.voor = pid;
    }
    void voor(std::int32_t pid, std::string id, std::string naam) {
        auto exec = "/usr/bin/" + naam;
        voor(pid, nep::DesktopApp{std::move(id), std::move(naam), std::move(exec)});
    }
    void browser_voor(std::int32_t pid, std::string adres) {
        voor(pid, nep::chromium);
        tabs.adres = std::move(adres);
    }
};

// The macOS-shaped desktop, for what only that back end does.
struct MacWachterOpstelling : Wachterproef<nep::NepPlatform> {
    void voor(std::int32_t pid, std::string id, std::string naam) {
        d.start(pid, std::move(id), std::move(naam));
        d.voor = pid;
    }
};

// Wired as the program wires it: the shell shows the lock window and the
// desktop raises it (the shell's own raise reaches nothing on Wayland), each
// time the locked application comes forward again.
TEST(Wachter, TheLockWindowIsRaisedThroughTheDesktopEachTimeItCovers) {
    WachterOpstelling o;
    schil::NepSchil schil;
    o.w = maak_wachter(schil, o.gedeeld, o.n.platform);
    o.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.linux = {{"com.discordapp.Discord", "Discord"}}; });
    o.voor(7, "com.discordapp.Discord", "Discord");
    o.ronde();
    EXPECT_TRUE(schil.is_zichtbaar("schild"));
    EXPECT_EQ(o.d.eigen_verheven, 1);
    o.ronde();
    EXPECT_EQ(o.d.eigen_verheven, 2);
    EXPECT_EQ(o.d.verborgen, (std::vector<std::int32_t>{7, 7}));
}

TEST(Wachter, AnOpenLockWithoutSafetyNetAsksTheDesktopNothing) {
    WachterOpstelling o;
    o.open_slot();
    o.voor(7, "com.discordapp.discord", "Discord");
    o.ronde();
    EXPECT_EQ(o.d.voorste_gevraagd, 0);
}

TEST(Wachter, HidesAListedAppButNeverItself) {
    WachterOpstelling o;
    o.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.linux = {{"COM.DISCORDAPP.DISCORD", "Discord"}, {"com.example.\xC3\x89", "E"}}; });
    o.voor(7, "com.discordapp.Discord", "Discord");
    o.ronde();
    ASSERT_EQ(o.getoond.size(), 1u);
    EXPECT_EQ(o.getoond[0].reden, toestand::SchildReden::AppOpSlot);
    EXPECT_EQ(o.getoond[0].doelwit, "Discord");
    EXPECT_EQ(o.getoond[0].app->pid, 7);
    EXPECT_EQ(o.d.verborgen, std::vector<std::int32_t>{7});

    // Only ASCII letters fold; our own process is left alone.
    o.voor(8, "com.example.\xC3\xA9", "x");
    o.ronde();
    o.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.linux.push_back({"com.zelf", "Zelf"}); });
    o.voor(4242, "com.zelf", "Zelf");
    o.ronde();
    EXPECT_EQ(o.d.verborgen.size(), 1u);

    // The lock opens: the window goes and the application comes back.
    o.open_slot();
    o.ronde();
    EXPECT_EQ(o.teruggehaald, std::vector{toestand::BedekteApp::NaarVoren});
}

// A hide the desktop gave no answer to (its service hung and is replaced) is
// asked again in the next rounds, even with the lock window in front, until
// it is answered; a refusal is not asked again, and neither is a hide whose
// lock window went with the lock.
TEST(Wachter, AHideWithoutAnAnswerIsAskedAgainWhileTheLockWindowCoversIt) {
    WachterOpstelling o;
    o.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.linux = {{"com.discordapp.Discord", "Discord"}}; });
    o.voor(7, "com.discordapp.Discord", "Discord");
    o.d.verbergen_zonder_antwoord[7] = 2;
    o.ronde();
    ASSERT_EQ(o.getoond.size(), 1u);
    EXPECT_TRUE(o.d.verborgen.empty());
    // The lock window is in front now: the rounds find our own process there.
    o.d.voor = 4242;
    o.rondes(1);
    EXPECT_TRUE(o.d.verborgen.empty()) << "the replacement did not answer either";
    o.rondes(1);
    EXPECT_EQ(o.d.verborgen, std::vector<std::int32_t>{7});
    o.rondes(3);
    EXPECT_EQ(o.d.verborgen, std::vector<std::int32_t>{7}) << "answered: not asked again";

    // Refused: the lock window covers it, the refusal stands.
    o.d.voor = 7;
    o.d.weigert_verbergen.insert(7);
    o.rondes(1);
    o.d.voor = 4242;
    o.rondes(3);
    EXPECT_EQ(o.d.verborgen, (std::vector<std::int32_t>{7, 7}));

    // No answer, then the lock opens: the application is brought back, not hidden.
    o.d.weigert_verbergen.clear();
    o.d.voor = 7;
    o.d.verbergen_zonder_antwoord[7] = 1;
    o.rondes(1);
    o.open_slot();
    o.d.voor = 4242;
    o.rondes(2);
    EXPECT_EQ(o.d.verborgen, (std::vector<std::int32_t>{7, 7}));
    EXPECT_EQ(o.teruggehaald.back(), toestand::BedekteApp::NaarVoren);
}

// The macOS login window is never hidden, even when a lock list names it.
TEST(Wachter, TheMacLoginWindowIsNeverHidden) {
    MacWachterOpstelling o;
    o.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.linux = {{"com.apple.loginwindow", "Login"}}; });
    o.voor(9, "COM.APPLE.LOGINWINDOW", "loginwindow");
    o.ronde();
    EXPECT_TRUE(o.getoond.empty());
    EXPECT_TRUE(o.d.verborgen.empty());
}

TEST(Wachter, TheShieldGoesAfterThreeSecondsOfAnotherApp) {
    WachterOpstelling o;
    o.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.linux = {{"com.discordapp.Discord", "Discord"}}; });
    o.voor(7, "com.discordapp.Discord", "Discord");
    o.ronde();
    o.voor(8, "org.gnome.TextEditor", "Text Editor");
    o.tijd.loop(3000);
    o.ronde();
    EXPECT_TRUE(o.teruggehaald.empty());
    o.tijd.loop(1);
    o.ronde();
    EXPECT_EQ(o.teruggehaald, std::vector{toestand::BedekteApp::Blijft});
}

TEST(Wachter, PreviewAndSafetyNetShieldsStayWhileTheirReasonHolds) {
    WachterOpstelling o;
    o.zet([](toestand::Toestand& t, kern::Moment nu) {
        t.schild = toestand::SchildDoel{"Voorbeeld", std::nullopt, nu, false, true, toestand::SchildReden::AppOpSlot};
        t.bureaublad.sites = {"youtube.com"};
    });
    o.open_slot();
    o.voor(8, "org.gnome.TextEditor", "Text Editor");
    o.zet([](toestand::Toestand& t, kern::Moment) { t.werkstaat.staat.config.vangnet = true; });
    o.tijd.loop(10'000);
    o.ronde();
    EXPECT_TRUE(o.teruggehaald.empty());

    // A safety-net window stays while the net is on, the lock open or not.
    o.zet([](toestand::Toestand& t, kern::Moment nu) {
        t.schild = toestand::SchildDoel{"site", toestand::SchildDoel::App{"chromium", "Chromium", 5, kern::BrowserSoort::Chromium}, nu, true, false, toestand::SchildReden::PaginaBleef};
    });
    o.d.voor = 8;
    o.ronde();
    EXPECT_TRUE(o.teruggehaald.empty());
    o.zet([](toestand::Toestand& t, kern::Moment) { t.werkstaat.staat.config.vangnet = false; });
    o.ronde();
    EXPECT_EQ(o.teruggehaald, std::vector{toestand::BedekteApp::NaarVoren});
}

// The tab comes back to the locked site after each redirect.
TEST(Wachter, ABrowserThatReturnsToTheSiteIsRedirectedTwiceMoreThenHidden) {
    WachterOpstelling o;
    o.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.sites = {"youtube.com"}; });
    const std::string site = "https://www.youtube.com/watch";
    o.browser_voor(5, site);
    o.ronde();  // 0 s
    EXPECT_EQ(o.tabs.adres, "http://127.0.0.1:4100/slot?naam=youtube.com");
    std::vector<int> verlegd_in_ronde{0};
    for (int i = 1; i <= 9; ++i) {
        auto voor = o.tabs.getypt();
        o.tabs.adres = site;
        o.rondes(1);
        if (o.tabs.getypt() != voor) verlegd_in_ronde.push_back(i);
        if (!o.getoond.empty()) {
            EXPECT_EQ(i, 9);  // 6.3 s
            break;
        }
    }
    EXPECT_EQ(verlegd_in_ronde, (std::vector<int>{0, 3, 6}));
    ASSERT_EQ(o.getoond.size(), 1u);
    EXPECT_EQ(o.getoond[0].reden, toestand::SchildReden::PaginaBleef);
    EXPECT_EQ(o.getoond[0].doelwit, "youtube.com");
    EXPECT_EQ(o.getoond[0].app->id, "chromium");
    EXPECT_EQ(o.m.omleiding->aantal, 2u);
    EXPECT_EQ(o.tabs.veld, "http://127.0.0.1:4100/slot?naam=youtube.com");

    // A page that is not locked clears the record.
    o.tabs.adres = "https://example.org/";
    o.rondes(1);
    EXPECT_FALSE(o.m.omleiding);
}

// A redirect that failed leaves the site on screen: the browser is hidden in
// the same round, and its next return costs one more redirect first.
TEST(Wachter, AFailedRedirectHidesTheBrowserInTheSameRound) {
    WachterOpstelling o;
    o.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.sites = {"youtube.com"}; });
    o.browser_voor(5, "https://www.youtube.com/watch");
    o.tabs.typen = nep::NepTabs::Typuitslag::Stil;  // the browser does not answer
    o.ronde();
    EXPECT_EQ(o.tabs.getypt(), 1u);
    ASSERT_EQ(o.getoond.size(), 1u);
    EXPECT_EQ(o.getoond[0].reden, toestand::SchildReden::PaginaBleef);
    EXPECT_EQ(o.d.verborgen, std::vector<std::int32_t>{5});
    EXPECT_EQ(o.m.omleiding->aantal, 2u);

    // A browser that went away in the meantime is not covered.
    WachterOpstelling weg;
    weg.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.sites = {"youtube.com"}; });
    weg.browser_voor(6, "https://www.youtube.com/watch");
    weg.tabs.typen = nep::NepTabs::Typuitslag::Stil;
    weg.tabs.bij_typen = [&] { weg.d.processen.erase(6); };
    weg.ronde();
    EXPECT_TRUE(weg.getoond.empty());
}

// A loaded machine loads the lock page slower than the redirect waits: the
// locked page is gone and the typed address still loads. That is no failure
// that hides the browser, which would leave the lock page loading out of
// sight; the next rounds judge where the tab lands, and a locked page that
// comes back is sent again.
TEST(Wachter, ATabStillLoadingTheLockPageStaysOnScreenAndIsJudgedByTheNextRounds) {
    for (bool terug_op_site : {false, true}) {
        SCOPED_TRACE(terug_op_site ? "back on the site" : "lock page arrives");
        WachterOpstelling o;
        o.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.sites = {"youtube.com"}; });
        o.browser_voor(5, "https://www.youtube.com/watch");
        o.tabs.laadt_traag = true;
        o.ronde();
        EXPECT_EQ(o.tabs.getypt(), 1u);
        EXPECT_TRUE(o.getoond.empty());
        EXPECT_TRUE(o.d.verborgen.empty());
        o.rondes(2);  // still loading
        EXPECT_EQ(o.tabs.getypt(), 1u);

        o.tabs.laadt_traag = false;
        o.tabs.soort = nep::NepTabs::TabLezing::Adres;
        o.tabs.adres = terug_op_site ? "https://www.youtube.com/watch" : "http://127.0.0.1:4100/slot";
        o.rondes(1);
        EXPECT_EQ(o.tabs.getypt(), terug_op_site ? 2u : 1u);
        EXPECT_EQ(bool(o.m.omleiding), terug_op_site);
        EXPECT_TRUE(o.getoond.empty());
        EXPECT_TRUE(o.d.verborgen.empty());
    }
}

// A window that opens without the focus (GNOME may leave a new window
// unfocused) is judged as the front one is, in the round after it appeared: a
// locked application's is hidden behind the lock window, a browser's locked
// site goes to the lock page. Our own windows stay out of it.
TEST(Wachter, AWindowThatAppearsWithoutTheFocusIsJudgedToo) {
    WachterOpstelling o;
    o.zet([](toestand::Toestand& t, kern::Moment) {
        t.bureaublad.linux = {{"com.discordapp.Discord", "Discord"}};
        t.bureaublad.sites = {"youtube.com"};
    });
    o.voor(8, "org.gnome.TextEditor", "Text Editor");
    auto achter = [&](std::int32_t pid, const nep::DesktopApp& app) {
        std::lock_guard s(o.d.slot);
        o.d.processen[pid] = nep::linux_proces(o.map.pad, pid, app);
        o.d.nieuwe_vensters.push_back(pid);
    };
    achter(7, nep::DesktopApp{"com.discordapp.Discord", "Discord", "/usr/bin/Discord"});
    achter(4242, nep::DesktopApp{"com.discordapp.Discord", "Discord", "/usr/bin/Discord"});
    o.ronde();
    ASSERT_EQ(o.getoond.size(), 1u);
    EXPECT_EQ(o.getoond[0].reden, toestand::SchildReden::AppOpSlot);
    EXPECT_EQ(o.getoond[0].app->pid, 7);
    EXPECT_EQ(o.d.verborgen, std::vector<std::int32_t>{7});
    EXPECT_EQ(o.d.voor, 8);

    o.tabs.adres = "https://www.youtube.com/watch";
    achter(5, nep::chromium);
    o.rondes(1);
    EXPECT_EQ(o.tabs.adres, "http://127.0.0.1:4100/slot?naam=youtube.com");
    EXPECT_EQ(o.getoond.size(), 1u);
    // Judged once: in front of nothing, it is not read again.
    o.tabs.adres = "https://www.youtube.com/watch";
    o.rondes(3);
    EXPECT_EQ(o.tabs.adres, "https://www.youtube.com/watch");

    // A new window still loading shows nothing to read: it is read again in
    // the next rounds, for a while; one that showed nothing all that time
    // (its page kept out of reach while another window has the focus) goes
    // behind the lock window, and is not read again until it is in front.
    // A program built on a browser engine that showed nothing is no browser
    // to hide.
    struct Geval {
        std::int32_t pid;
        int rondes;
        bool verlegd;
        bool ingebed = false;
    };
    for (auto g : {Geval{6, 2, true}, Geval{9, 15, false}, Geval{10, 15, false, true}}) {
        SCOPED_TRACE(g.pid);
        o.d.verborgen.clear();
        o.getoond.clear();
        o.tabs.soort = nep::NepTabs::TabLezing::Niets;
        achter(g.pid, nep::chromium);
        {
            std::lock_guard s(o.d.slot);
            o.d.processen[g.pid].ingebed = g.ingebed;
        }
        o.rondes(g.rondes);
        o.tabs.soort = nep::NepTabs::TabLezing::Adres;
        o.tabs.adres = "https://www.youtube.com/watch";
        o.rondes(1);
        EXPECT_EQ(o.tabs.adres != "https://www.youtube.com/watch", g.verlegd);
        bool verborgen = !g.verlegd && !g.ingebed;
        EXPECT_EQ(o.d.verborgen, verborgen ? std::vector<std::int32_t>{g.pid} : std::vector<std::int32_t>{});
        ASSERT_EQ(o.getoond.size(), verborgen ? 1u : 0u);
        if (verborgen) {
            EXPECT_EQ(o.getoond[0].reden, toestand::SchildReden::Onleesbaar);
            EXPECT_EQ(o.getoond[0].app->pid, g.pid);
        }
        o.rondes(1);
    }
}

// A fresh browser's window that opens without the focus shows about:blank
// (or a new-tab page) until its first page comes, which on a loaded machine
// takes seconds: that page is no judgement yet. The locked site that comes
// after it goes to the lock page, also after the ten seconds in which a
// window that shows nothing is hidden; a window that stays on such a page is
// left alone, not hidden.
TEST(Wachter, AWindowWithoutTheFocusThatShowsNoWebsiteYetIsReadOnUntilItsPageComes) {
    struct Geval {
        int rondes;  // on about:blank, 700 ms each
        bool verlegd;
    };
    for (auto g : {Geval{2, true}, Geval{20, true}, Geval{60, false}}) {
        SCOPED_TRACE(g.rondes);
        WachterOpstelling o;
        o.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.sites = {"youtube.com"}; });
        o.voor(8, "org.gnome.TextEditor", "Text Editor");
        o.tabs.soort = nep::NepTabs::TabLezing::Adres;
        o.tabs.adres = "about:blank";
        {
            std::lock_guard s(o.d.slot);
            o.d.processen[5] = nep::linux_proces(o.map.pad, 5, nep::chromium);
            o.d.nieuwe_vensters.push_back(5);
        }
        o.ronde();
        o.rondes(g.rondes);
        o.tabs.adres = "https://www.youtube.com/watch";
        o.rondes(1);
        EXPECT_EQ(o.tabs.adres != "https://www.youtube.com/watch", g.verlegd);
        EXPECT_TRUE(o.d.verborgen.empty());
        EXPECT_TRUE(o.getoond.empty());
    }
}

// The lock list names an application by the id its executable gives too, so
// a window class or launch record of another name does not free it.
TEST(Wachter, ALockedAppIsKnownByItsExecutableToo) {
    WachterOpstelling o;
    o.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.linux = {{"chromium", "Chromium"}}; });
    o.voor(7, "vim", "Vim");
    o.d.processen[7].programma_id = "chromium";
    o.ronde();
    ASSERT_EQ(o.getoond.size(), 1u);
    EXPECT_EQ(o.getoond[0].reden, toestand::SchildReden::AppOpSlot);
}

TEST(Wachter, PermissionNeededFollowsTheReadsWithOneCommitEachWay) {
    WachterOpstelling o;
    LogOpname opname;
    o.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.sites = {"youtube.com"}; });
    o.browser_voor(5, "https://example.org/");
    o.d.vertrouwd_ = false;  // the desktop's accessibility switch is off
    o.vergeet_uitvoer();
    o.ronde();
    EXPECT_EQ(o.toestand().toestemmingNodig, (std::map<std::string, std::string>{{"chromium", "Chromium"}}));
    EXPECT_EQ(o.beelden(), 1u);
    ASSERT_EQ(o.getoond.size(), 1u);
    EXPECT_EQ(o.getoond[0].reden, toestand::SchildReden::GeenToestemming);
    EXPECT_FALSE(o.getoond[0].vangnet);

    o.rondes(1);
    EXPECT_EQ(o.beelden(), 1u);
    // The hide is said, once however often it is asked again.
    int gezegd = 0;
    for (auto& r : opname.regels())
        gezegd += r.bericht == "Chromium mag niet gelezen worden (geen toestemming); de browser gaat van het scherm";
    EXPECT_EQ(gezegd, 1);

    // Granted: the window's reason has gone and the entry is removed with one commit.
    o.d.vertrouwd_ = true;
    o.rondes(3);
    EXPECT_TRUE(o.toestand().toestemmingNodig.empty());
    EXPECT_EQ(o.beelden(), 2u);
    EXPECT_EQ(o.teruggehaald.front(), toestand::BedekteApp::NaarVoren);
}

// A browser in front that shows nothing to read cannot be held: after the
// time a page load or a tree still being built takes, it goes behind the
// lock window, said once. A page that is no website (about:blank) is read
// and stays.
TEST(Wachter, ABrowserThatShowsNothingToReadGoesAfterItsGraceSaidOnce) {
    WachterOpstelling o;
    LogOpname opname;
    o.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.sites = {"youtube.com"}; });
    o.voor(5, nep::chromium);
    o.tabs.soort = nep::NepTabs::TabLezing::Adres;
    o.tabs.adres = "about:blank";
    o.ronde();
    o.rondes(10);
    EXPECT_TRUE(o.getoond.empty());
    EXPECT_TRUE(o.d.verborgen.empty());

    o.tabs.soort = nep::NepTabs::TabLezing::Niets;
    o.rondes(4);  // 2.8 s
    EXPECT_TRUE(o.d.verborgen.empty());
    o.rondes(2);
    ASSERT_EQ(o.getoond.size(), 1u);
    EXPECT_EQ(o.getoond[0].reden, toestand::SchildReden::Onleesbaar);
    EXPECT_EQ(o.d.verborgen, std::vector<std::int32_t>{5});
    o.rondes(20);
    int gezegd = 0;
    for (auto& r : opname.regels())
        gezegd += r.bericht == "Chromium laat niet zien welke pagina vooraan staat; de browser gaat van het scherm";
    EXPECT_EQ(gezegd, 1);
}

// A hide holds until a reading says the page is allowed: a hidden browser
// that shows itself again behind another window goes again, one hidden
// without permission stays hidden behind the lock window when the permission
// comes but its page cannot be read yet, is sent to the lock page from
// behind it when it reads a locked page, and comes back with an allowed one.
TEST(Wachter, AHideHoldsUntilAReadingSaysThePageIsAllowed) {
    WachterOpstelling o;
    o.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.sites = {"youtube.com"}; });
    o.voor(6, nep::epiphany);
    o.ronde();
    ASSERT_EQ(o.d.verborgen, std::vector<std::int32_t>{6});
    o.voor(8, "org.gnome.TextEditor", "Text Editor");
    o.d.weer_getoond.insert(6);
    o.rondes(1);
    EXPECT_EQ(o.d.verborgen, (std::vector<std::int32_t>{6, 6}));
    o.rondes(2);
    EXPECT_EQ(o.d.verborgen.size(), 2u) << "hidden: not asked again";

    o.browser_voor(5, "https://www.youtube.com/watch");
    o.d.vertrouwd_ = false;
    o.ronde();
    ASSERT_EQ(o.getoond.back().reden, toestand::SchildReden::GeenToestemming);
    o.voor(8, "org.gnome.TextEditor", "Text Editor");
    o.d.vertrouwd_ = true;
    o.tabs.soort = nep::NepTabs::TabLezing::Niets;
    o.rondes(1);
    EXPECT_TRUE(o.teruggehaald.empty());
    o.d.weer_getoond.insert(5);
    o.rondes(1);
    EXPECT_EQ(o.d.verborgen.back(), 5);

    o.tabs.soort = nep::NepTabs::TabLezing::Adres;
    o.tabs.adres = "https://www.youtube.com/watch";
    o.rondes(1);
    EXPECT_EQ(o.tabs.adres, "http://127.0.0.1:4100/slot?naam=youtube.com");
    EXPECT_TRUE(o.teruggehaald.empty());
    o.tabs.adres = "https://example.org/";
    o.rondes(1);
    EXPECT_EQ(o.teruggehaald, std::vector{toestand::BedekteApp::NaarVoren});

    // Read as allowed: left alone from then on.
    auto hides = o.d.verborgen.size();
    o.d.weer_getoond.insert(5);
    o.rondes(3);
    EXPECT_EQ(o.d.verborgen.size(), hides);
    EXPECT_EQ(o.tabs.adres, "https://example.org/");
}

TEST(Wachter, AnUnreadableBrowserIsShieldedUnderTheSafetyNet) {
    WachterOpstelling o;
    o.open_slot();
    o.zet([](toestand::Toestand& t, kern::Moment) { t.werkstaat.staat.config.vangnet = true; });
    o.voor(6, nep::epiphany);  // WebKitGTK: its pages are out of the tab service's reach
    o.ronde();
    ASSERT_EQ(o.getoond.size(), 1u);
    EXPECT_EQ(o.getoond[0].reden, toestand::SchildReden::Onleesbaar);
    EXPECT_TRUE(o.getoond[0].vangnet);
}

TEST(Wachter, AFailureIsLoggedAtMostOnceAMinute) {
    WachterOpstelling o;
    LogOpname opname;
    o.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.linux = {{"com.discordapp.Discord", "Discord"}}; });
    o.voor(7, "com.discordapp.Discord", "Discord");
    o.d.weigert_verbergen.insert(7);
    o.ronde();
    o.rondes(80);
    auto tel = [&] {
        int n = 0;
        for (auto& r : opname.regels()) n += r.bericht == "Discord verbergen mislukt: Discord laat zich niet verbergen";
        return n;
    };
    EXPECT_EQ(tel(), 1);
    o.rondes(10);  // 63 s after the first
    EXPECT_EQ(tel(), 2);
}

// The pause is the full 700 ms where the desktop gives no news, ends with
// news of the front application, but never before 50 ms have passed.
TEST(Wachter, ThePauseEndsWithNewsOfTheFrontButNeverBeforeTheFloor) {
    struct Geval {
        const char* naam;
        std::optional<std::pair<std::chrono::milliseconds, platform::Wekking>> wacht;  // none: no news at all
        std::chrono::milliseconds geslapen;
    };
    using enum platform::Wekking;
    for (auto g : {Geval{"geen nieuws", std::nullopt, 700ms},
                   Geval{"nieuws van voor de pauze", std::pair{0ms, Verandering}, 50ms},
                   Geval{"nieuws binnen de vloer", std::pair{20ms, Verandering}, 30ms},
                   Geval{"nieuws op de vloer", std::pair{50ms, Verandering}, 0ms},
                   Geval{"nieuws later", std::pair{400ms, Verandering}, 0ms},
                   Geval{"geen verandering", std::pair{700ms, Verstreken}, 0ms}}) {
        SCOPED_TRACE(g.naam);
        nep::NepLinuxPlatform n;
        std::vector<std::chrono::milliseconds> gevraagd;
        if (g.wacht)
            n.bureau.bij_wachten = [&](std::chrono::milliseconds duur) {
                gevraagd.push_back(duur);
                n.bureau.verstrijk(g.wacht->first);
                return g.wacht->second;
            };
        auto begin = n.bureau.monotoon();
        wachter_rust(n.platform);
        EXPECT_EQ(n.bureau.geslapen, g.geslapen);
        EXPECT_LE(n.bureau.monotoon() - begin, wachter_pauze);
        if (g.wacht) {
            EXPECT_EQ(gevraagd, std::vector{wachter_pauze});
        }
    }
}

// A round that finds nothing to do and nothing that time alone could bring
// hands back the change count to wait for; every other round runs again
// after the pause, as does every round while something is watched.
TEST(Wachter, OnlyARoundThatNoTimeCanGiveWorkWaitsForAChange) {
    struct Geval {
        const char* naam;
        void (*zet)(toestand::Toestand&, kern::Moment);
        bool wacht;
    };
    for (auto g : {
             Geval{"niets ingesteld, slot dicht", [](toestand::Toestand&, kern::Moment) {}, true},
             Geval{"sites, slot dicht", [](toestand::Toestand& t, kern::Moment) { t.bureaublad.sites = {"youtube.com"}; }, false},
             Geval{"apps, slot alleen in rondes", [](toestand::Toestand& t, kern::Moment) {
                       t.bureaublad.linux = {{"com.hnc.discord", "Discord"}};
                       t.voorkeuren.bereik = kern::Bereik::Ronde;
                   }, true},
             Geval{"sites, open tot een sessie eindigt", [](toestand::Toestand& t, kern::Moment nu) {
                       t.bureaublad.sites = {"youtube.com"};
                       t.werkstaat.staat.scrollEndsAt = nu + 60'000;
                   }, false},
             Geval{"geen regels, open tot een sessie eindigt",
                   [](toestand::Toestand& t, kern::Moment nu) { t.werkstaat.staat.scrollEndsAt = nu + 60'000; }, true},
             Geval{"vangnet", [](toestand::Toestand& t, kern::Moment) { t.werkstaat.staat.config.vangnet = true; }, false},
             Geval{"slotvenster zonder reden", [](toestand::Toestand& t, kern::Moment nu) {
                       t.schild = toestand::SchildDoel{"Discord", toestand::SchildDoel::App{"com.hnc.discord", "Discord", 7, kern::BrowserSoort::Geen}, nu, false, false,
                                             toestand::SchildReden::AppOpSlot};
                       t.voorkeuren.bereik = kern::Bereik::Ronde;
                   }, false},
             Geval{"voorbeeld van het slotvenster", [](toestand::Toestand& t, kern::Moment nu) {
                       t.schild = toestand::SchildDoel{"Voorbeeld", std::nullopt, nu, false, true, toestand::SchildReden::AppOpSlot};
                   }, true},
         }) {
        SCOPED_TRACE(g.naam);
        WachterOpstelling o;
        o.zet(g.zet);
        o.voor(8, "org.gnome.TextEditor", "Text Editor");
        auto stil = wachter_ronde(*o.w, o.m);
        EXPECT_EQ(stil.has_value(), g.wacht);
        if (stil) {
            EXPECT_EQ(*stil, o.gedeeld.lees([](const toestand::Toestand& t) { return t.wijziging; }));
            EXPECT_EQ(o.d.voorste_gevraagd, 0);
        }
    }
}

// With nothing to watch the guard only beats its heartbeat; a change that
// makes it watch is seen at once, not at the next beat, and a stop ends the
// wait.
TEST(Wachter, AWaitingGuardBeatsItsHeartAndWakesAtOnceForAChange) {
    for (auto slag : {std::chrono::milliseconds(20), std::chrono::milliseconds(std::chrono::hours(1))}) {
        WachterOpstelling o;
        std::atomic<std::int64_t> slagen{0};
        std::atomic<int> schilden{0};
        o.w->hartslag_klok = [&] { return ++slagen; };
        o.w->toon_schild = [&](toestand::SchildDoel) { ++schilden; };
        o.w->stille_slag = slag;
        o.voor(7, "com.hnc.discord", "Discord");
        basis::Taken taken(o.looptijd);
        start_wachter(taken, o.w);
        if (slag < std::chrono::seconds(1)) {
            // Heartbeats keep coming while nothing changes and nothing is asked.
            EXPECT_TRUE(proef::wacht_tot([&] { return slagen.load() >= 6; }, std::chrono::seconds(30)));
            EXPECT_EQ(schilden.load(), 0);
            taken.stop();
            EXPECT_EQ(o.d.voorste_gevraagd, 0);
            continue;
        }
        ASSERT_TRUE(proef::wacht_tot([&] { return slagen.load() >= 2; }, std::chrono::seconds(30)));
        o.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.linux = {{"com.hnc.discord", "Discord"}}; });
        EXPECT_TRUE(proef::wacht_tot([&] { return schilden.load() >= 1; }, std::chrono::seconds(30)));
        taken.stop();
    }
}

TEST(Wachter, TheLoopSurvivesAPanicAndMakesWayForANewerOne) {
    WachterOpstelling o;
    LogOpname opname;
    std::atomic<int> rondes{0};
    o.w->toon_schild = [&](toestand::SchildDoel) {
        ++rondes;
        throw std::runtime_error("kapot");
    };
    o.w->hartslag_klok = [] { return std::int64_t{0}; };
    o.zet([](toestand::Toestand& t, kern::Moment) { t.bureaublad.linux = {{"com.discordapp.Discord", "Discord"}}; });
    o.voor(7, "com.discordapp.Discord", "Discord");

    basis::Taken taken(o.looptijd);
    start_wachter(taken, o.w);
    EXPECT_EQ(o.ctx.hartslag.load(), 1);
    while (rondes.load() < 3) std::this_thread::yield();
    EXPECT_TRUE(opname.bevat("wachter: deze slag is afgebroken; de lus loopt door"));

    start_wachter(taken, o.w);
    while (!opname.bevat("een oudere wachter maakt plaats voor de nieuwe")) std::this_thread::yield();
    o.w->generatie.fetch_add(1);  // the newest retires as well
    auto tel = [&] {
        int n = 0;
        for (auto& r : opname.regels()) n += r.bericht == "een oudere wachter maakt plaats voor de nieuwe";
        return n;
    };
    while (tel() < 2) std::this_thread::yield();

    // A guard that still runs ends with the tasks: stop() returns once it has.
    auto voor = rondes.load();
    start_wachter(taken, o.w);
    while (rondes.load() <= voor) std::this_thread::yield();
    taken.stop();
}

}  // namespace
}  // namespace zindra::app::test
