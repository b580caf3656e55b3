/*
 * Scripts what a browser or the system answers in a fresh BrowserOpstelling and checks the
 * ToestemmingStand that comes out. lees_toestemming reads without a prompt, peil_toestemming may
 * prompt when given Vragen::Mag, and vraag_automatisering puts the question for one process.
 * Counters and remembered answers in the set-up show whether a prompt was made.
 */
#include <gtest/gtest.h>

#include "browser_opstelling.hpp"
#include "platform/toestemming.hpp"

namespace zindra::platform {
namespace {

using namespace zindra::platform::mac;

using test::BrowserOpstelling;
using S = ToestemmingStand;

TEST(Toestemming, UnknownProgramsNeedNoPermissionAndGeckoNeedsAccessibility) {
    BrowserOpstelling o;
    EXPECT_EQ(lees_toestemming(o.p, "com.example.editor"), S::NietNodig);
    EXPECT_EQ(peil_toestemming(o.p, "com.example.editor", Vragen::Mag), S::NietNodig);

    // The answer follows vertrouwd_: reading leaves the request count at 0, asking raises it to 1,
    // and both still give NogNietGevraagd until the flag is set.
    EXPECT_EQ(lees_toestemming(o.p, "org.mozilla.firefox"), S::NogNietGevraagd);
    EXPECT_EQ(o.d.toegang_gevraagd, 0);
    EXPECT_EQ(peil_toestemming(o.p, "org.mozilla.firefox", Vragen::Mag), S::NogNietGevraagd);
    EXPECT_EQ(o.d.toegang_gevraagd, 1);
    o.d.vertrouwd_ = true;
    EXPECT_EQ(lees_toestemming(o.p, "org.mozilla.firefox"), S::Gegeven);
}

TEST(Toestemming, ABrowserThatIsNotRunningIsInactiveAndOneWithoutTermsNeedsNothing) {
    BrowserOpstelling o;
    o.start_browser("com.google.Chrome", 10);
    o.d.stop(10);
    EXPECT_EQ(lees_toestemming(o.p, "com.google.Chrome"), S::NietActief);

    // The bundle is given nothing but an identifier; the answer is NietNodig both before and after
    // process 11 starts.
    auto kaal = nep::maak_bundel(o.map.pad, "Kaal.app", {{"CFBundleIdentifier", "com.vivaldi.Vivaldi"}});
    o.d.installaties["com.vivaldi.Vivaldi"] = kaal;
    EXPECT_EQ(lees_toestemming(o.p, "com.vivaldi.Vivaldi"), S::NietNodig);
    o.d.start(11, "com.vivaldi.Vivaldi", "Vivaldi", kaal);
    EXPECT_EQ(lees_toestemming(o.p, "com.vivaldi.Vivaldi"), S::NietNodig);
}

TEST(Toestemming, AskingShowsThePromptAndForgetsTheRememberedAnswer) {
    BrowserOpstelling o;
    o.start_browser("com.google.Chrome", 10);
    o.browser(10).automatisering = -1744;
    o.browser(10).na_vraag = 0;
    EXPECT_EQ(lees_toestemming(o.p, "com.google.Chrome"), S::NogNietGevraagd);
    EXPECT_TRUE(o.d.toestemming_gevraagd.empty());
    // The read left a refusal remembered under process 10. Asking must drop it, or a later read
    // could repeat it after the user agreed.
    EXPECT_FALSE(o.mac.geheugen.antwoorden.at(10).toegestaan);

    EXPECT_EQ(peil_toestemming(o.p, "com.google.Chrome", Vragen::Mag), S::Gegeven);
    EXPECT_EQ(o.d.toestemming_gevraagd.size(), 1u);
    EXPECT_FALSE(o.mac.geheugen.antwoorden.contains(10));
}

TEST(Toestemming, EachProbeOutcomeMapsToAPermissionState) {
    struct Geval {
        std::int32_t automatisering, na_vraag, status;
        std::optional<std::int32_t> errn;
        Vragen vragen;
        S verwacht;
    };
    // With -1744 and Vragen::Mag the outcome of the prompt decides, so -1743 and -1708 both give
    // Geweigerd. With automatisering 0, status -600 or -1712 gives NietActief, while errn -1728
    // with status 0 still counts as Gegeven.
    for (const auto& g : std::initializer_list<Geval>{
             {-1744, -1743, 0, {}, Vragen::Mag, S::Geweigerd},
             {-1743, 0, 0, {}, Vragen::Niet, S::Geweigerd},
             {-1743, 0, 0, {}, Vragen::Mag, S::Geweigerd},
             {0, 0, 0, -1728, Vragen::Niet, S::Gegeven},
             {0, 0, -600, {}, Vragen::Niet, S::NietActief},
             {0, 0, -1712, {}, Vragen::Niet, S::NietActief},
             {-1744, -1708, 0, {}, Vragen::Mag, S::Geweigerd},
         }) {
        // A new set-up per row, so that an answer remembered for process 10 cannot carry over into
        // the next row.
        BrowserOpstelling o;
        o.start_browser("com.google.Chrome", 10);
        auto& b = o.browser(10);
        b.automatisering = g.automatisering;
        b.na_vraag = g.na_vraag;
        b.status = g.status;
        b.errn = g.errn;
        EXPECT_EQ(peil_toestemming(o.p, "com.google.Chrome", g.vragen), g.verwacht)
            << g.automatisering << " " << g.status;
    }
}

TEST(Toestemming, AnUnknownAnswerToThePromptIsLoggedAndCountsAsRefused) {
    BrowserOpstelling o;
    o.start_browser("com.google.Chrome", 10);
    o.browser(10).automatisering = -1744;
    o.browser(10).na_vraag = -1708;
    EXPECT_EQ(vraag_automatisering(o.mac, 10), S::Geweigerd);
    EXPECT_EQ(o.n.gelogd("onbekend antwoord op de toestemmingsvraag: -1708"), 1u);
    EXPECT_EQ(toestemming_woord(S::NogNietGevraagd), "nogNietGevraagd");
}

}  // namespace
}  // namespace zindra::platform
