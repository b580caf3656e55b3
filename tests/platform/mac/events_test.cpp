/*
 * Checks how a browser's front tab address is read through Apple events, against a simulated Mac:
 * what the caller gets, how many events go out and which answer about permission is kept per pid.
 * Tests that read build a BrowserOpstelling, start a fake browser, set its reply fields and call
 * lees_adres_per_event, or stuur_leesvraag for the bare request. The kept answers sit in
 * o.mac.geheugen and age by the fixture's clock, which tests advance with verstrijk, so the order
 * of reads and time steps within a test matters.
 */
#include <gtest/gtest.h>

#include "platform/browser_opstelling.hpp"
#include "platform/browser.hpp"
#include "platform/mac/events.hpp"

namespace zindra::platform {
namespace {

using namespace zindra::platform::mac;

using namespace std::chrono_literals;
using test::BrowserOpstelling;

TEST(Webadres, OnlyHttpAndHttpsWithAHost) {
    EXPECT_TRUE(is_webadres("HTTPS://a"));
    EXPECT_TRUE(is_webadres("http://x.nl/pad"));
    EXPECT_FALSE(is_webadres("http://"));
    EXPECT_FALSE(is_webadres("ftp://x.nl"));
    EXPECT_FALSE(is_webadres("httpx://x.nl"));
}

TEST(Events, EventAsksForTheUrlOfTheFrontWindowsActiveTab) {
    // The path is given from the outside in (window, tab, URL), but the event nests the other way:
    // the direct object is the URL, its from holds the tab, and the tab's from holds the window.
    auto e = maak_event(77, code("getd"), {code("cwin"), code("acTa"), code("URL ")});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->klasse, code("core"));
    EXPECT_EQ(e->pid, 77);
    EXPECT_EQ(e->retour_id, -1);
    EXPECT_EQ(static_cast<Code>(e->direct.seld), code("URL "));
    const auto& tab = e->direct.from.at(0);
    EXPECT_EQ(static_cast<Code>(tab.seld), code("acTa"));
    const auto& venster = tab.from.at(0);
    EXPECT_EQ(venster.want, code("cwin"));
    // Windows are picked by position counted from 1, so 1 is the front one.
    EXPECT_EQ(venster.form, code("indx"));
    EXPECT_EQ(venster.seld, 1);
    EXPECT_TRUE(venster.from.empty());
}

TEST(Events, TextRepliesAreTakenAsIsBlankOrNonTextIsNoAddressAndErrorsAreKept) {
    BrowserOpstelling o;
    auto app = o.start_browser("com.google.Chrome", 10);
    auto lees = [&] { return stuur_leesvraag(o.mac, 10, {code("cwin"), code("acTa"), code("URL ")}, Vragen::Niet); };

    o.browser(10).tekst_type = code("utxt");
    EXPECT_EQ(lees().value(), "https://example.org/");
    o.browser(10).adres = "  https://a.nl  ";
    o.browser(10).tekst_type = code("utf8");
    EXPECT_EQ(lees().value(), "  https://a.nl  ");
    // Blank text counts as no address, while the spaces around a real address above were left in
    // place.
    o.browser(10).adres = " \n\t ";
    EXPECT_EQ(lees().value(), std::nullopt);
    o.browser(10).adres = "https://a.nl";
    o.browser(10).tekst_type = code("list");
    EXPECT_EQ(lees().value(), std::nullopt);

    o.browser(10).errn = -1719;
    EXPECT_EQ(lees().error(), (EventFout{EventFout::Afgewezen, -1719}));
    // errn is still -1719 here, so a failed send is reported ahead of an error inside the reply.
    o.browser(10).status = -1712;
    EXPECT_EQ(lees().error(), (EventFout{EventFout::Onbeantwoord, -1712}));
    EXPECT_EQ(beschrijf(lees().error()), "Onbeantwoord(-1712)");
    (void)app;
}

TEST(Events, ARefusalIsRememberedForTwoSeconds) {
    BrowserOpstelling o;
    auto app = o.start_browser("com.google.Chrome", 10);
    o.browser(10).automatisering = -1743;
    EXPECT_EQ(lees_adres_per_event(o.mac, app).soort, AdresUitslag::GeenToestemming);
    EXPECT_EQ(o.gestuurd(), 1u);

    o.d.verstrijk(1500ms);
    EXPECT_EQ(lees_adres_per_event(o.mac, app).soort, AdresUitslag::GeenToestemming);
    EXPECT_EQ(o.gestuurd(), 1u);  // answered from memory

    // Now 2.5 s after the refusal but only 1 s after the read answered from memory: that read did
    // not extend the two seconds, or no second event would go out.
    o.d.verstrijk(1000ms);
    o.browser(10).automatisering = 0;
    EXPECT_EQ(lees_adres_per_event(o.mac, app), AdresUitslag::met("https://example.org/"));
    EXPECT_EQ(o.gestuurd(), 2u);
    EXPECT_FALSE(o.laatste_mocht_vragen());
}

TEST(Events, AfterAnAnswerThePermissionPromptIsAllowedForThirtySeconds) {
    BrowserOpstelling o;
    auto app = o.start_browser("com.google.Chrome", 10);
    EXPECT_EQ(lees_adres_per_event(o.mac, app).soort, AdresUitslag::Adres);
    EXPECT_FALSE(o.laatste_mocht_vragen());
    auto eerst = o.mac.geheugen.antwoorden.at(10).sinds;

    o.d.verstrijk(10s);
    EXPECT_EQ(lees_adres_per_event(o.mac, app).soort, AdresUitslag::Adres);
    EXPECT_TRUE(o.laatste_mocht_vragen());
    EXPECT_EQ(o.mac.geheugen.antwoorden.at(10).sinds, eerst);

    // Exactly 30 s after the first answer the permission has lapsed. Had the read at 10 s renewed
    // it, only 20 s would have passed and the prompt would still be allowed.
    o.d.verstrijk(20s);
    EXPECT_EQ(lees_adres_per_event(o.mac, app).soort, AdresUitslag::Adres);
    EXPECT_FALSE(o.laatste_mocht_vragen());
    EXPECT_EQ(o.mac.geheugen.antwoorden.at(10).sinds, o.d.klok);
}

TEST(Events, MemoryIsPerPidAndIdentityAndAPrivacyChangeEmptiesIt) {
    BrowserOpstelling o;
    auto app = o.start_browser("com.google.Chrome", 812);
    o.browser(812).automatisering = -1744;
    EXPECT_EQ(lees_adres_per_event(o.mac, app).soort, AdresUitslag::GeenToestemming);

    // The same identifier in other letter case counts; another program under the pid does not.
    LopendeApp anders = app;
    anders.id = "COM.GOOGLE.CHROME";
    EXPECT_EQ(lees_adres_per_event(o.mac, anders).soort, AdresUitslag::GeenToestemming);
    EXPECT_EQ(o.gestuurd(), 1u);
    // anders still carries pid 812, so only its identifier differs from the remembered refusal;
    // that alone makes a new event go out.
    o.start_browser("com.brave.Browser", 813);
    anders.id = "com.brave.Browser";
    (void)lees_adres_per_event(o.mac, anders);
    EXPECT_EQ(o.gestuurd(), 2u);

    // A change of the privacy database empties the memory.
    o.mac.geheugen.antwoorden[812] = {"com.google.chrome", o.d.klok, false};
    // The refusal planted above is brand new and would otherwise still answer this read.
    o.d.privacy_veranderd = true;
    o.browser(812).automatisering = 0;
    EXPECT_EQ(lees_adres_per_event(o.mac, app).soort, AdresUitslag::Adres);
}

TEST(Events, EachReadFailureEitherKeepsOrForgetsTheRememberedAnswer) {
    struct Geval {
        const char* naam;
        std::int32_t status;
        std::optional<std::int32_t> errn;
        AdresUitslag::Soort uitslag;
        bool onthouden;
    };
    for (const auto& g : std::initializer_list<Geval>{
             {"eigen fout van de browser telt als toegestaan", 0, -1719, AdresUitslag::Niets, true},
             {"proces weg vergeet", -600, std::nullopt, AdresUitslag::Niets, false},
             {"verbinding weg vergeet", -609, std::nullopt, AdresUitslag::Niets, false},
             {"time-out laat staan", -1712, std::nullopt, AdresUitslag::Niets, true},
         }) {
        BrowserOpstelling o;
        auto app = o.start_browser("com.google.Chrome", 10);
        // An allowed answer a minute old, past its thirty seconds, gives each case something to
        // keep or forget; a time-out leaves even this lapsed entry in place.
        o.mac.geheugen.antwoorden[10] = {"com.google.chrome", o.d.klok - std::chrono::minutes(1), true};
        o.browser(10).status = g.status;
        o.browser(10).errn = g.errn;
        EXPECT_EQ(lees_adres_per_event(o.mac, app).soort, g.uitslag) << g.naam;
        EXPECT_EQ(o.mac.geheugen.antwoorden.contains(10), g.onthouden) << g.naam;
        EXPECT_EQ(o.n.log.size(), 1u) << g.naam;
    }
}

TEST(Events, TheScriptingDictionaryDecidesBeforeAnyEventIsSent) {
    BrowserOpstelling o;
    // This bundle declares nothing but its identifier, so the read ends as Onleesbaar with no
    // event sent.
    auto kaal = nep::maak_bundel(o.map.pad, "Kaal.app", {{"CFBundleIdentifier", "com.vivaldi.Vivaldi"}});
    o.d.start(20, "com.vivaldi.Vivaldi", "Vivaldi", kaal);
    auto app = *lopende_app(*o.d.met_pid(20));
    EXPECT_EQ(lees_adres_per_event(o.mac, app).soort, AdresUitslag::Onleesbaar);
    EXPECT_EQ(o.gestuurd(), 0u);

    // Pid 21 was not started in the fixture; that gives Niets, not the verdict Onleesbaar.
    LopendeApp onbekend{"com.brave.Browser", "Brave", 21, BrowserSoort::Chromium};
    EXPECT_EQ(lees_adres_per_event(o.mac, onbekend).soort, AdresUitslag::Niets);
}

}  // namespace
}  // namespace zindra::platform
