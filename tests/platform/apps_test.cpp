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

TEST(LopendeApp, HidingNeedsTheSameAppUnderItsPid) {
    nep::NepBureaublad d;
    d.start(50, "com.tinyspeck.slackmacgap", "Slack");
    auto app = *lopende_app(*d.met_pid(50));
    EXPECT_TRUE(verberg_app(d, app));

    d.weigert_verbergen.insert(50);
    EXPECT_EQ(verberg_app(d, app).error(), "Slack laat zich niet verbergen");

    // The pid now belongs to another program, or the id differs in case only.
    d.start(50, "com.other.App", "Other");
    EXPECT_FALSE(vind_lopende_app(d, app));
    EXPECT_EQ(verberg_app(d, app).error(), "Slack draait niet meer");
    d.start(50, "com.Tinyspeck.slackmacgap", "Slack");
    EXPECT_FALSE(vind_lopende_app(d, app));

    d.stop(50);
    EXPECT_EQ(verberg_app(d, app).error(), "Slack draait niet meer");
}

}  // namespace
}  // namespace zindra::platform
