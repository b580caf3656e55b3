// The program's rules around a desktop whose accessibility bus reads and
// drives the browsers itself: permission, the typed redirect with its arrival
// check, and the road without keys, against a simulated tab service.
#include <gtest/gtest.h>

#include <set>

#include "fakes/nep_tabs.hpp"
#include "platform/browser.hpp"
#include "platform/linux/tab_browsers.hpp"
#include "platform/toestemming.hpp"

namespace zindra::platform {
namespace {

using namespace zindra::platform::linuxos;

using nep::NepTabs;

constexpr std::string_view slotpagina = "http://127.0.0.1:4100/slot?naam=afleiding.test";

struct TabdienstOpstelling {
    nep::NepLinuxPlatform n;
    NepTabs& tabs = n.tabs;
    LopendeApp firefox;
    TabdienstOpstelling() {
        n.bureau.start(40, "firefox-esr", "Firefox ESR");
        firefox = *lopende_app(*n.bureau.met_pid(40));
    }
    AdresUitslag lees() { return lees_adres(n.platform, firefox); }
    std::expected<void, std::string> verleg() { return verleg_tabblad(n.platform, firefox, slotpagina); }
};

TEST(Tabdienst, ReadsMapTheTabReadingToAddressNothingOrNoPermission) {
    struct Geval {
        bool vertrouwd;
        bool draait;
        TabLezing::Soort soort;
        std::string adres;
        AdresUitslag verwacht;
    };
    for (const auto& g : std::initializer_list<Geval>{
             {true, true, TabLezing::Adres, " view-source:https://a.test/x ", AdresUitslag::met("https://a.test/x")},
             {true, true, TabLezing::Adres, "about:blank", AdresUitslag::met("about:blank")},
             {true, true, TabLezing::Niets, "", {AdresUitslag::Niets, {}}},
             {true, true, TabLezing::Stil, "", {AdresUitslag::Niets, {}}},
             {true, true, TabLezing::GeenBoom, "", {AdresUitslag::GeenToestemming, {}}},
             {false, true, TabLezing::Adres, "https://a.test/", {AdresUitslag::GeenToestemming, {}}},
             {false, false, TabLezing::Adres, "https://a.test/", {AdresUitslag::Niets, {}}},
         }) {
        TabdienstOpstelling o;
        o.n.bureau.vertrouwd_ = g.vertrouwd;
        if (!g.draait) o.n.bureau.stop(40);
        o.tabs.soort = g.soort;
        o.tabs.adres = g.adres;
        EXPECT_EQ(o.lees(), g.verwacht) << g.adres << " " << int(g.soort);
    }
    TabdienstOpstelling o;
    EXPECT_EQ(lees_adres(o.n.platform, LopendeApp{"xmessage", "xmessage", 41, BrowserSoort::Geen}).soort,
              AdresUitslag::Onleesbaar);
}

TEST(Tabdienst, RedirectsByTypingAndWaitsForArrivalButTypesNothingWhenAlreadyThere) {
    TabdienstOpstelling o;
    ASSERT_TRUE(o.verleg());
    EXPECT_EQ(o.tabs.adres, slotpagina);
    EXPECT_EQ(o.tabs.stappen, (std::vector<std::string>{"typ", "return"}));

    // Already there: nothing is typed.
    o.tabs.stappen.clear();
    ASSERT_TRUE(o.verleg());
    EXPECT_TRUE(o.tabs.stappen.empty());
}

TEST(Tabdienst, TheShortWayIsTypedAndTheFullAddressOpensWhereNothingCanBeTyped) {
    constexpr std::string_view kort = "http://127.0.0.1:4100/k/abcd1234";
    TabdienstOpstelling o;
    ASSERT_TRUE(verleg_tabblad(o.n.platform, o.firefox, slotpagina, kort));
    EXPECT_EQ(o.tabs.veld, kort);

    TabdienstOpstelling zonder;
    zonder.tabs.typen = Typuitslag::GeenToetsen;
    ASSERT_TRUE(verleg_tabblad(zonder.n.platform, zonder.firefox, slotpagina, kort));
    EXPECT_EQ(zonder.tabs.elders, slotpagina);

    // The short way passes the same checks as the address.
    for (std::string_view slecht : {"javascript:alert(1)", "http://127.0.0.1:4100/k/a\nb"}) {
        TabdienstOpstelling s;
        EXPECT_FALSE(verleg_tabblad(s.n.platform, s.firefox, slotpagina, slecht)) << slecht;
        EXPECT_TRUE(s.tabs.stappen.empty());
    }
}

TEST(Tabdienst, EachRedirectFailureHasItsText) {
    struct Geval {
        const char* wat;
        std::function<void(TabdienstOpstelling&)> zet;
        std::string tekst;
    };
    for (const auto& g : std::initializer_list<Geval>{
             {"return zonder aankomst", [](auto& o) { o.tabs.return_werkt = false; },
              "het tabblad is niet binnen de tijd op het nieuwe adres aangekomen"},
             {"stil", [](auto& o) { o.tabs.typen = Typuitslag::Stil; }, "de browser antwoordt niet"},
             {"geen pagina", [](auto& o) { o.tabs.soort = TabLezing::Soort::Niets; }, "er is geen pagina om te verleggen"},
             {"zonder toetsen, slotpagina komt niet en het tabblad staat alleen",
              [](auto& o) {
                  o.tabs.typen = Typuitslag::GeenToetsen;
                  o.tabs.opent = false;
                  o.tabs.naast = false;
              },
              "de slotpagina kwam niet voor in de browser"},
             {"zonder toetsen, oud tabblad blijft",
              [](auto& o) {
                  o.tabs.typen = Typuitslag::GeenToetsen;
                  o.tabs.sluit = false;
              },
              "het oude tabblad liet zich niet sluiten"},
             {"geen toestemming", [](auto& o) { o.n.bureau.vertrouwd_ = false; },
              "geen toestemming om in deze browser mee te kijken"},
             {"weg", [](auto& o) { o.n.bureau.stop(40); }, "de browser draait niet meer"},
         }) {
        TabdienstOpstelling o;
        g.zet(o);
        auto r = o.verleg();
        ASSERT_FALSE(r) << g.wat;
        EXPECT_EQ(r.error(), g.tekst) << g.wat;
    }
}

// Where keys cannot be typed (Wayland), or typing fails: the address opens in
// the running browser, and once it is the selected tab the old one is closed.
TEST(Tabdienst, WithoutKeysTheAddressOpensInANewTabAndTheOldOneCloses) {
    for (auto typen : {Typuitslag::GeenToetsen, Typuitslag::Mislukt}) {
        TabdienstOpstelling o;
        o.tabs.typen = typen;
        ASSERT_TRUE(o.verleg());
        EXPECT_EQ(o.tabs.stappen, (std::vector<std::string>{"typ", "onthoud", "open", "sluit"}));
        EXPECT_EQ(o.tabs.elders, slotpagina);
    }
    // A lock page that loads slower than the budget: the locked tab still
    // goes, as long as the new tab stands beside it.
    {
        TabdienstOpstelling o;
        o.tabs.typen = Typuitslag::GeenToetsen;
        o.tabs.opent = false;
        ASSERT_TRUE(o.verleg());
        EXPECT_EQ(o.tabs.stappen.back(), "sluit naast");
    }
    // A lock page that shows already (an earlier attempt opened it) is not opened twice.
    TabdienstOpstelling o;
    o.tabs.typen = Typuitslag::GeenToetsen;
    o.tabs.elders = slotpagina;
    ASSERT_TRUE(o.verleg());
    EXPECT_EQ(o.tabs.stappen, (std::vector<std::string>{"typ", "onthoud", "sluit"}));
}

// A popup a page opened (its address field read-only, no tabs) is closed,
// and the lock page opens beside the page that opened it; where it cannot be
// closed, the redirect fails and the guard hides the browser.
TEST(Tabdienst, APopupClosesAndTheLockPageOpensBesideItsOpener) {
    TabdienstOpstelling o;
    o.tabs.typen = Typuitslag::Mislukt;
    o.tabs.tabbladen = false;
    ASSERT_TRUE(o.verleg());
    EXPECT_EQ(o.tabs.stappen, (std::vector<std::string>{"typ", "onthoud", "sluit venster", "open"}));
    EXPECT_EQ(o.tabs.elders, slotpagina);
    // A lock page slower than the budget still comes: the locked page went with its window.
    TabdienstOpstelling traag;
    traag.tabs.typen = Typuitslag::Mislukt;
    traag.tabs.tabbladen = false;
    traag.tabs.opent = false;
    EXPECT_TRUE(traag.verleg());

    TabdienstOpstelling vast;
    vast.tabs.typen = Typuitslag::Mislukt;
    vast.tabs.tabbladen = false;
    vast.tabs.venster_sluit = false;
    auto r = vast.verleg();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "het tabblad waar het om ging is niet te vinden");
    EXPECT_EQ(vast.tabs.elders, "") << "the lock page opens only once the popup is gone";
}

// A locked tab that would not close while the lock page showed stays behind
// the lock page, where the guard sees nothing locked: the browser's next read
// closes it, and only it.
TEST(Tabdienst, ALockedTabThatWouldNotCloseIsClosedOnTheNextRead) {
    TabdienstOpstelling o;
    o.tabs.typen = Typuitslag::GeenToetsen;
    o.tabs.sluit_weigert = 1;
    EXPECT_EQ(o.verleg().error(), "het oude tabblad liet zich niet sluiten");
    o.tabs.stappen.clear();
    o.lees();
    EXPECT_EQ(o.tabs.stappen, std::vector<std::string>{"sluit"});
    o.tabs.stappen.clear();
    o.lees();
    EXPECT_TRUE(o.tabs.stappen.empty()) << "closed once: never again";

    // Another browser's read leaves it alone; it is tried until it closes.
    TabdienstOpstelling twee;
    twee.tabs.typen = Typuitslag::GeenToetsen;
    twee.tabs.sluit_weigert = 3;
    ASSERT_FALSE(twee.verleg());
    twee.tabs.stappen.clear();
    (void)lees_adres(twee.n.platform, LopendeApp{"chromium", "Chromium", 77, BrowserSoort::Chromium});
    EXPECT_TRUE(twee.tabs.stappen.empty());
    for (int i = 0; i < 3; ++i) twee.lees();
    EXPECT_EQ(twee.tabs.stappen, (std::vector<std::string>{"sluit", "sluit", "sluit"}));
    twee.tabs.stappen.clear();
    twee.lees();
    EXPECT_TRUE(twee.tabs.stappen.empty());

    // A lock page slower than the budget, the locked tab alone in its window
    // (a private one): it closes once the lock page shows, not before.
    TabdienstOpstelling traag;
    traag.tabs.typen = Typuitslag::GeenToetsen;
    traag.tabs.opent = false;
    traag.tabs.naast = false;
    EXPECT_EQ(traag.verleg().error(), "de slotpagina kwam niet voor in de browser");
    traag.tabs.stappen.clear();
    traag.lees();
    EXPECT_EQ(traag.tabs.stappen, std::vector<std::string>{"sluit naast"});
    traag.tabs.elders = slotpagina;
    traag.lees();
    EXPECT_EQ(traag.tabs.stappen, (std::vector<std::string>{"sluit naast", "sluit"}));

    // The guard hides a browser whose lock page did not come: its locked tab,
    // beside another, goes at the first read once the browser is back in
    // front, however long it was hidden, and the lock page need not show.
    TabdienstOpstelling verborgen;
    verborgen.tabs.typen = Typuitslag::GeenToetsen;
    verborgen.tabs.opent = false;
    verborgen.tabs.sluit_weigert = 1;
    EXPECT_EQ(verborgen.verleg().error(), "de slotpagina kwam niet voor in de browser");
    verborgen.n.bureau.verstrijk(std::chrono::minutes(5));
    verborgen.tabs.stappen.clear();
    verborgen.lees();
    EXPECT_EQ(verborgen.tabs.stappen, std::vector<std::string>{"sluit naast"});
    verborgen.tabs.stappen.clear();
    verborgen.lees();
    EXPECT_TRUE(verborgen.tabs.stappen.empty()) << "closed once: never again";
}

// On a loaded machine the browser's own program that hands the lock page to
// the running browser may take longer to start than the budget: while it runs
// the lock page is on its way and is waited for, and the locked tab closes
// beside it. One that never ends costs no more than the ceiling, and is
// ended there: left running, Chromium's kills the browser it could not reach.
TEST(Tabdienst, WithoutKeysTheLockPageIsAwaitedWhileTheHandOverStillRuns) {
    using namespace std::chrono_literals;
    struct Geval {
        const char* wat;
        int door_geven;  // asks of the hand-over while it runs; below zero: never ends
        bool opent;
        bool gelukt;
    };
    for (const auto& g : std::initializer_list<Geval>{
             {"de overdracht eindigt na de termijn", 20, true, true},
             {"de overdracht eindigt, de pagina komt niet", 20, false, false},
             {"de overdracht hangt", -1, true, false},
         }) {
        TabdienstOpstelling o;
        o.tabs.typen = Typuitslag::GeenToetsen;
        o.tabs.naast = false;
        o.tabs.door_geven = g.door_geven;
        o.tabs.opent = g.opent;
        auto begin = o.n.bureau.monotoon();
        auto r = o.verleg();
        auto duur = o.n.bureau.monotoon() - begin;
        EXPECT_EQ(r.has_value(), g.gelukt) << g.wat;
        if (g.gelukt) {
            EXPECT_EQ(o.tabs.elders, slotpagina) << g.wat;
            EXPECT_EQ(o.tabs.stappen.back(), "sluit") << g.wat;
            EXPECT_GT(duur, 4s) << g.wat << ": past the budget";
        } else {
            EXPECT_EQ(r.error(), "de slotpagina kwam niet voor in de browser") << g.wat;
        }
        EXPECT_LE(duur, 12s + 100ms) << g.wat;
        EXPECT_EQ(std::ranges::count(o.tabs.stappen, "stop overdracht"), g.door_geven < 0 ? 1 : 0) << g.wat;
    }
}

// A WebKit browser keeps its pages out of the tree its window shows: it is
// unreadable, whatever the table says of its name.
TEST(Tabdienst, AWebKitBrowserIsUnreadable) {
    TabdienstOpstelling o;
    EXPECT_EQ(lees_adres(o.n.platform, LopendeApp{"org.gnome.Epiphany", "Web", 42, BrowserSoort::Safari}).soort,
              AdresUitslag::Onleesbaar);
}

TEST(Tabdienst, PermissionIsTheAccessibilitySwitchAndABrowserThatRanBeforeMustRestart) {
    TabdienstOpstelling o;
    o.n.bureau.start(50, "chromium", "Chromium");
    o.n.bureau.vertrouwd_ = false;
    EXPECT_EQ(lees_toestemming(o.n.platform, "chromium"), ToestemmingStand::NogNietGevraagd);
    o.n.bureau.vertrouwd_ = true;
    EXPECT_EQ(lees_toestemming(o.n.platform, "chromium"), ToestemmingStand::Gegeven);
    EXPECT_EQ(lees_toestemming(o.n.platform, "firefox-esr"), ToestemmingStand::Gegeven);

    // A Chromium that ran before the switch went on, or that shows no tree.
    EXPECT_TRUE(moet_herstarten(o.n.platform, "chromium", false));
    EXPECT_FALSE(moet_herstarten(o.n.platform, "chromium", true));
    o.tabs.zonder.insert(50);
    EXPECT_TRUE(moet_herstarten(o.n.platform, "chromium", true));
    // Firefox alike; a browser that does not run needs nothing.
    EXPECT_TRUE(moet_herstarten(o.n.platform, "firefox-esr", false));
    EXPECT_FALSE(moet_herstarten(o.n.platform, "firefox-esr", true));
    o.n.bureau.stop(40);
    EXPECT_FALSE(moet_herstarten(o.n.platform, "firefox-esr", false));
}

}  // namespace
}  // namespace zindra::platform
