/*
 * Tests how a browser's address is cleaned, compared, read and replaced. The cleaning and
 * comparing tests call plain functions on strings; the others start browsers on the simulated
 * desktop, call lees_adres or verleg_tabblad with the resulting LopendeApp, and check the result,
 * in places also what the fake recorded. A LopendeApp is a snapshot: it stays the same when its
 * process stops, which is how the tests reach the cases of a browser that is gone.
 */
#include <gtest/gtest.h>

#include "browser_opstelling.hpp"
#include "platform/browser.hpp"

namespace zindra::platform {
namespace {

using namespace zindra::platform::mac;

using test::BrowserOpstelling;

TEST(SchoonAdres, InternalFormsBecomePlainWebAddresses) {
    struct Geval {
        std::string_view in;
        std::optional<std::string_view> uit;
    };
    // Wrappers come off repeatedly and in any case, and what is left must be http or https, so
    // "blob:about:blank" yields nothing. For the reader page the first `url` parameter counts, its
    // name in lower case only, and it is decoded once: "%3Fq%3D%25" becomes "?q=%". An invalid
    // escape such as "%zz" stays as it stands.
    for (const auto& g : std::initializer_list<Geval>{
             {"  view-source:VIEW-SOURCE:https://a.nl/x  ", "https://a.nl/x"},
             {"HTTPS://A.NL", "HTTPS://A.NL"},
             {"blob:https://a.nl/123", "https://a.nl/123"},
             {"blob:about:blank", std::nullopt},
             {"about:reader?x=1&url=https%3A%2F%2Fa.nl%2Fz%3Fq%3D%25&url=http://b.nl", "https://a.nl/z?q=%"},
             {"about:reader?URL=https%3A%2F%2Fa.nl", std::nullopt},
             {"about:reader?url=ftp%3A%2F%2Fa.nl", std::nullopt},
             {"about:reader?url=https://a.nl/%zz", "https://a.nl/%zz"},
             {"about:blank", std::nullopt},
             {"view-source:", std::nullopt},
         }) {
        auto r = schoon_adres(g.in);
        // The view points into `r`, so the result has to stay in a named variable until the
        // comparison is done.
        EXPECT_EQ(r ? std::optional<std::string_view>(*r) : std::nullopt, g.uit) << g.in;
    }
}

TEST(SchoonAdres, AddressesAreTheSameUpToAFragmentAndOneTrailingSlash) {
    EXPECT_TRUE(zelfde_adres("https://a.nl/x#y", "https://a.nl/x/"));
    EXPECT_TRUE(zelfde_adres("https://a.nl/", "https://a.nl"));
    EXPECT_FALSE(zelfde_adres("https://a.nl/x", "https://a.nl/y"));
    EXPECT_FALSE(zelfde_adres("https://a.nl//", "https://a.nl"));
}

TEST(LeesAdres, EachBrowserKindIsReadItsOwnWayAndANonBrowserIsUnreadable) {
    BrowserOpstelling o;
    auto chrome = o.start_browser("com.google.Chrome", 10, BrowserSoort::Chromium, "https://nu.nl/");
    auto safari = o.start_browser("com.apple.Safari", 11, BrowserSoort::Safari, "https://nos.nl/");
    EXPECT_EQ(lees_adres(o.p, chrome), AdresUitslag::met("https://nu.nl/"));
    EXPECT_EQ(lees_adres(o.p, safari), AdresUitslag::met("https://nos.nl/"));

    EXPECT_EQ(lees_adres(o.p, LopendeApp{"com.x", "X", 12, BrowserSoort::Geen}).soort, AdresUitslag::Onleesbaar);
    // Still the two events of the reads above: a non-browser is turned down without being sent
    // one.
    EXPECT_EQ(o.gestuurd(), 2u);

    // Gecko without the accessibility trust: a live browser means no permission, a gone one nothing.
    o.d.start(13, "org.mozilla.firefox", "Firefox");
    auto firefox = *lopende_app(*o.d.met_pid(13));
    EXPECT_EQ(lees_adres(o.p, firefox).soort, AdresUitslag::GeenToestemming);
    o.d.stop(13);
    EXPECT_EQ(lees_adres(o.p, firefox).soort, AdresUitslag::Niets);
    firefox.pid = 0;
    EXPECT_EQ(lees_adres(o.p, firefox).soort, AdresUitslag::Niets);
}

TEST(Verleggen, OnlyHttpAndHttpsWithoutControlCharactersAreSent) {
    BrowserOpstelling o;
    auto chrome = o.start_browser("com.google.Chrome", 10);
    struct Geval {
        std::string_view adres;
        std::optional<std::string_view> fout;
    };
    for (const auto& g : std::initializer_list<Geval>{
             {"HTTP://127.0.0.1:5000/slot", std::nullopt},
             {"https://", std::nullopt},
             {"ftp://a.nl", "alleen http- en https-adressen"},
             {"javascript:alert(1)", "alleen http- en https-adressen"},
             {"https://a.nl/\nx", "het adres bevat stuurtekens"},
             {"https://a.nl/\xC2\x85x", "het adres bevat stuurtekens"},
             {"https://a.nl/\x7F", "het adres bevat stuurtekens"},
             {"https://a.nl/\xC2\xA0", std::nullopt},
         }) {
        auto r = verleg_tabblad(o.p, chrome, g.adres);
        EXPECT_EQ(r ? std::nullopt : std::optional<std::string_view>(r.error()), g.fout) << g.adres;
    }
    EXPECT_EQ(verleg_tabblad(o.p, LopendeApp{"x", "X", 3, BrowserSoort::Geen}, "https://a.nl").error(),
              "dit is geen browser");
}

TEST(Verleggen, RedirectingByEventSetsTheAddressAndNamesEachFailure) {
    BrowserOpstelling o;
    auto chrome = o.start_browser("com.google.Chrome", 10);
    ASSERT_TRUE(verleg_tabblad(o.p, chrome, "http://127.0.0.1:4000/slot?x=1"));
    EXPECT_EQ(o.browser(10).adres, "http://127.0.0.1:4000/slot?x=1");
    EXPECT_EQ(o.d.gestuurd.back().first.id, code("setd"));
    // The event that sets the address carries the flag that keeps the system from asking the user
    // for permission.
    EXPECT_FALSE(o.laatste_mocht_vragen());
    EXPECT_TRUE(o.mac.geheugen.antwoorden.at(10).toegestaan);

    struct Geval {
        std::int32_t automatisering, status;
        std::optional<std::int32_t> errn;
        std::string_view fout;
    };
    // Each row sets all three fields of the same browser, so nothing carries over from the row
    // before. A refused permission gives one message for both codes; `errn` is an error in the
    // browser's reply, `status` a failure of the sending itself.
    for (const auto& g : std::initializer_list<Geval>{
             {-1743, 0, {}, "geen toestemming om deze browser aan te sturen"},
             {-1744, 0, {}, "geen toestemming om deze browser aan te sturen"},
             {0, 0, -10000, "de browser nam het adres niet aan (fout -10000)"},
             {0, -609, {}, "de browser draait niet meer"},
             {0, -1712, {}, "de browser antwoordde niet (fout -1712)"},
         }) {
        auto& b = o.browser(10);
        b.automatisering = g.automatisering;
        b.status = g.status;
        b.errn = g.errn;
        EXPECT_EQ(verleg_tabblad(o.p, chrome, "https://a.nl").error(), g.fout);
    }

    // Another program under the pid, no terms, a gone browser.
    LopendeApp ander = chrome;
    // Differs from the running id in case only, which already counts as another program. Browser
    // 10 still has status -1712 from the last row, yet the message is that it is not running: the
    // identity is checked before the event's result matters.
    ander.id = "com.google.chrome";
    EXPECT_EQ(verleg_tabblad(o.p, ander, "https://a.nl").error(), "de browser draait niet meer");
    // Pid 30 was never started either, but the missing terms are reported first.
    LopendeApp onbekend{"com.brave.Browser", "Brave", 30, BrowserSoort::Chromium};
    EXPECT_EQ(verleg_tabblad(o.p, onbekend, "https://a.nl").error(), "Zindra kan deze browser niet aansturen");
}

// Firefox is started directly on the desktop, without a bundle or terms from start_browser. The
// same snapshot is used twice, so only whether its process still runs decides which of the two
// messages comes back.
TEST(Verleggen, GeckoWithoutAccessibilityIsRefusedAndAGoneOneIsNotRunning) {
    BrowserOpstelling o;
    o.d.start(13, "org.mozilla.firefox", "Firefox");
    auto firefox = *lopende_app(*o.d.met_pid(13));
    EXPECT_EQ(verleg_tabblad(o.p, firefox, "https://a.nl").error(), "geen toestemming om in deze browser mee te kijken");
    o.d.stop(13);
    EXPECT_EQ(verleg_tabblad(o.p, firefox, "https://a.nl").error(), "de browser draait niet meer");
}

}  // namespace
}  // namespace zindra::platform
