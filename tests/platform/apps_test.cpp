#include <gtest/gtest.h>

#include "fakes/nep_bureaublad.hpp"
#include "platform/apps.hpp"

namespace zindra::platform {
namespace {

using namespace zindra::platform::mac;

TEST(BrowserTabel, LooksUpIdentifiersIgnoringAsciiCaseButNotSpaces) {
    ASSERT_EQ(bekende_browsers().size(), 54u);
    struct Geval {
        std::string_view id;
        std::optional<std::string_view> naam;
        BrowserSoort soort;
    };
    for (const auto& g : std::initializer_list<Geval>{
             {"COM.GOOGLE.CHROME", "Google Chrome", BrowserSoort::Chromium},
             {"com.google.Chrome ", std::nullopt, BrowserSoort::Geen},
             {"com.google.Chrome.beta", "Google Chrome Beta", BrowserSoort::Chromium},
             {"io.gitlab.librewolf-community.librewolf", "LibreWolf", BrowserSoort::Firefox},
             {"org.mozilla.librewolf", "LibreWolf", BrowserSoort::Firefox},
             {"com.kagi.kagimacOS", "Orion", BrowserSoort::Safari},
             // Linux desktop-file ids and Flatpak ids
             {"firefox-esr", "Firefox ESR", BrowserSoort::Firefox},
             {"io.gitlab.librewolf-community", "LibreWolf", BrowserSoort::Firefox},
             {"chromium", "Chromium", BrowserSoort::Chromium},
             {"microsoft-edge", "Microsoft Edge", BrowserSoort::Chromium},
             {"com.opera.Opera", "Opera", BrowserSoort::Chromium},
             {"", std::nullopt, BrowserSoort::Geen},
         }) {
        const auto* rij = zoek_browser(g.id);
        ASSERT_EQ(rij != nullptr, g.naam.has_value()) << g.id;
        if (rij) {
            EXPECT_EQ(rij->naam, *g.naam);
            EXPECT_EQ(rij->soort, g.soort);
        }
    }
}

TEST(LopendeApp, IdentityComesFromTheBundleOrElseTheExecutableAndNeedsAPositivePid) {
    EXPECT_FALSE(lopende_app(Proces{0, "a.b", {}, "A", {}}));
    EXPECT_FALSE(lopende_app(Proces{-3, "a.b", {}, "A", {}}));

    auto tool = lopende_app(Proces{12, std::nullopt, "/usr/local/bin/rg", std::nullopt, {}});
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->id, "rg");
    EXPECT_EQ(tool->naam, "rg");
    EXPECT_EQ(tool->soort, BrowserSoort::Geen);

    auto leeg = lopende_app(Proces{13, std::nullopt, std::nullopt, "", {}});
    ASSERT_TRUE(leeg);
    EXPECT_EQ(leeg->id, "");
    EXPECT_EQ(leeg->naam, "");

    auto safari = lopende_app(Proces{14, "com.apple.safari", {}, "Safari", {}});
    EXPECT_EQ(safari->soort, BrowserSoort::Safari);
}

// Where the desktop knows a process's engine, the engine decides whether it
// is a browser: a name the user gave it (a window class, a launch record)
// neither makes nor unmakes one.
TEST(LopendeApp, TheEngineDecidesWhetherItIsABrowserWhereItIsKnown) {
    struct Geval {
        const char* id;
        std::optional<Webmotor> motor;
        BrowserSoort soort;
    };
    for (const auto& g : std::initializer_list<Geval>{
             {"vim", Webmotor::Gecko, BrowserSoort::Firefox},            // firefox --class vim
             {"org.gnome.gedit", Webmotor::Chromium, BrowserSoort::Chromium},  // a launch record of another entry
             {"org.gnome.Epiphany", Webmotor::WebKit, BrowserSoort::Safari},   // outside the table
             {"firefox-esr", Webmotor::Geen, BrowserSoort::Geen},         // a program that only took the name
             {"firefox-esr", std::nullopt, BrowserSoort::Firefox},        // not known: the table
         }) {
        Proces p{20, g.id, "/x/y", "Y", {}};
        p.motor = g.motor;
        EXPECT_EQ(lopende_app(p)->soort, g.soort) << g.id;
    }
    // The executable's own id also names the application, for the lock list.
    Proces p{21, "vim", "/usr/lib/chromium/chromium", "Vim", {}};
    p.programma_id = "chromium";
    auto app = *lopende_app(p);
    EXPECT_TRUE(app.is("Chromium"));
    EXPECT_TRUE(app.is("vim"));
    EXPECT_FALSE(app.is("firefox-esr"));
}

TEST(LopendeApp, HidingNeedsTheSameAppUnderItsPid) {
    nep::NepBureaublad d;
    d.start(50, "com.tinyspeck.slackmacgap", "Slack");
    auto app = *lopende_app(*d.met_pid(50));
    EXPECT_TRUE(verberg_app(d, app));

    d.weigert_verbergen.insert(50);
    EXPECT_EQ(verberg_app(d, app).error().tekst, "Slack laat zich niet verbergen");

    // The pid now belongs to another program, or the id differs in case only.
    d.start(50, "com.other.App", "Other");
    EXPECT_FALSE(vind_lopende_app(d, app));
    EXPECT_EQ(verberg_app(d, app).error().tekst, "Slack draait niet meer");
    d.start(50, "com.Tinyspeck.slackmacgap", "Slack");
    EXPECT_FALSE(vind_lopende_app(d, app));

    d.stop(50);
    EXPECT_EQ(verberg_app(d, app).error().tekst, "Slack draait niet meer");
}

}  // namespace
}  // namespace zindra::platform
