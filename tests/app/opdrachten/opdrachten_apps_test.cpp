/*
 * Checks the application list, the icon command and the browser and permission commands against a
 * fake desktop and bundle folders made on disk. The list test bypasses the dispatcher: it walks
 * temporary folders with the macOS folder walker and hands what it finds to the sorter. The other
 * tests call commands by name through one fixture and compare the answer as JSON text. They first
 * fill the fake's installations, browsers or icons, then call a command, and then look at the
 * answer, the application state, the drawing counter or the events sent to the windows.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/integratie/appslijst.hpp"
#include "app/opdrachten/opdrachten_apps.hpp"
#include "tests/app/app_opstelling.hpp"
#include "platform/linux/gio_openen.hpp"
#include "fakes/nep_bureaublad.hpp"
#include "kern/json.hpp"
#include "platform/mac/bundels.hpp"

namespace zindra::app::test {
namespace {

using namespace zindra::app::integratie;

namespace nep = platform::nep;

// Dereferences the result unchecked, so it suits commands that must succeed; a refusal is tested
// as false and read through error().
std::string tekst(const opdrachten::Uitslag& u) { return kern::json_schrijf(*u); }

// The bundle folders of the macOS-shaped desktop, in order of precedence.
struct AppMappen {
    std::string hoofd;
    std::optional<std::string> thuis;
    std::string systeem;
};

// The list as the macOS-shaped desktop makes it: its bundles, in the order
// and under the rules of the program's own list.
std::vector<AppRegel> maak_appslijst(const AppMappen& mappen, const std::optional<std::string>& eigen) {
    // The three walks append to one vector, and that order is the precedence: of two bundles with
    // the same identifier the one found first stays.
    std::vector<platform::GeinstalleerdeApp> apps;
    platform::mac::doorzoek_map(mappen.hoofd, platform::mac::Mapdiepte::MetSubmappen, std::nullopt, apps);
    if (mappen.thuis)
        platform::mac::doorzoek_map(*mappen.thuis, platform::mac::Mapdiepte::MetSubmappen, std::nullopt, apps);
    // The system folder is read without its subfolders and against the list of systeem_apps(),
    // where the other two walks pass no list.
    platform::mac::doorzoek_map(mappen.systeem, platform::mac::Mapdiepte::AlleenDeze, platform::mac::systeem_apps(),
                                apps);
    return sorteer_regels(std::move(apps), eigen);
}

struct AppsOpstelling : AppOpstelling {
    // Must stand before d, which is a reference into it.
    nep::NepPlatform n;
    nep::NepBureaublad& d = n.bureau;
    AppsOpstelling() { omgeving.platform = &n.platform; }

    // The id doubles as bundle identifier, display name and file name. Without a pid the browser
    // is installed but not running.
    void installeer_browser(const std::string& id, std::optional<std::int32_t> pid) {
        auto pad = nep::maak_bundel(map.pad / "Apps", id + ".app",
                                    {{"CFBundleIdentifier", id}, {"CFBundleName", id}, {"OSAScriptingDefinition", "b"}}, {},
                                    std::pair{"b.sdef", nep::sdef_met("active tab", "acTa", "URL ")});
        d.installaties[id] = pad;
        if (pid) {
            d.start(*pid, id, id, pad);
            d.browsers[*pid].termen = {};
        }
    }
};

TEST(AppsLijst, ListIsSortedByNameWithoutDuplicatesOrTheProgramItself) {
    proef::TijdelijkeMap map;
    AppMappen m{(map.pad / "Applications").native(), (map.pad / "thuis").native(), (map.pad / "System").native()};
    nep::maak_bundel(m.hoofd, "gamma.app", {{"CFBundleIdentifier", "com.g"}});
    nep::maak_bundel(m.hoofd, "Beta.app", {{"CFBundleIdentifier", "com.b"}});
    // The program's own identifiers drop out whatever their case; the older-looking one below
    // drops out as well.
    nep::maak_bundel(m.hoofd, "Zindra.app", {{"CFBundleIdentifier", "NL.ZINDRA.APP"}});
    nep::maak_bundel(m.hoofd, "Oud.app", {{"CFBundleIdentifier", "nl.zindra.mac"}});
    nep::maak_bundel(*m.thuis, "alfa.app", {{"CFBundleIdentifier", "com.a"}});
    // Same identifier as Beta.app but for case, and found later, so this copy disappears from the
    // list.
    nep::maak_bundel(*m.thuis, "Beta kopie.app", {{"CFBundleIdentifier", "COM.B"}});
    nep::maak_bundel(m.systeem, "Messages.app", {{"CFBundleIdentifier", "com.apple.MobileSMS"}});
    nep::maak_bundel(m.systeem, "System Settings.app", {{"CFBundleIdentifier", "com.apple.systempreferences"}});
    nep::maak_bundel(m.systeem, "Eigen.app", {{"CFBundleIdentifier", "zindra_tests"}});

    auto regels = maak_appslijst(m, "app_tests");
    // Names sort without regard to case: alfa, Beta, gamma, Messages. A plain byte order would put
    // Beta and Messages before alfa.
    EXPECT_EQ(kern::json_schrijf(appregels_json(regels)),
              R"([{"id":"com.a","naam":"alfa","pad":")" + *m.thuis + R"(/alfa.app","voorgesteld":false},)"
              R"({"id":"com.b","naam":"Beta","pad":")" + m.hoofd + R"(/Beta.app","voorgesteld":false},)"
              R"({"id":"com.g","naam":"gamma","pad":")" + m.hoofd + R"(/gamma.app","voorgesteld":false},)"
              R"({"id":"com.apple.MobileSMS","naam":"Messages","pad":")" + m.systeem + R"(/Messages.app","voorgesteld":true}])");

    // Without a home folder only the two fixed folders; the executable's own name is left out.
    m.thuis.reset();
    nep::maak_bundel(m.hoofd, "Tests.app", {{"CFBundleIdentifier", "App_Tests"}});
    regels = maak_appslijst(m, "app_tests");
    // Beta, gamma and Messages remain: alfa went with the home folder, and App_Tests equals
    // app_tests when case is ignored.
    ASSERT_EQ(regels.size(), 3u);
    EXPECT_EQ(regels[0].naam, "Beta");
}

TEST(AppIcoon, AnIconIsDrawnOncePerSpellingOfItsPath) {
    AppsOpstelling o;
    auto pad = nep::maak_bundel(o.map.pad, "Icoon.app", {{"CFBundleIdentifier", "com.i"}});
    // The fake finds its icon under the resolved path, which can differ from pad when the
    // temporary folder is reached through a link.
    o.d.iconen[std::filesystem::canonical(pad).native()] = std::string("\x89PNG\r\n", 6);
    std::string args = R"({"pad":")" + pad + R"("})";
    EXPECT_EQ(tekst(o.roep("app_icoon", args)), R"("data:image/png;base64,iVBORw0K")");
    EXPECT_EQ(tekst(o.roep("app_icoon", args)), R"("data:image/png;base64,iVBORw0K")");
    // The second call was answered from memory. The key is the path as given, so the trailing
    // slash below costs a second drawing of the same bundle.
    EXPECT_EQ(o.d.iconen_getekend, 1);
    EXPECT_EQ(tekst(o.roep("app_icoon", R"({"pad":")" + pad + R"(/"})")), R"("data:image/png;base64,iVBORw0K")");
    EXPECT_EQ(o.d.iconen_getekend, 2);

    // A path that does not exist stays without icon, also once it appears.
    auto later = (o.map.pad / "Later.app").native();
    EXPECT_EQ(tekst(o.roep("app_icoon", R"({"pad":")" + later + R"("})")), "null");
    nep::maak_bundel(o.map.pad, "Later.app", {{"CFBundleIdentifier", "com.l"}});
    o.d.iconen[later] = "png";
    // Bundle and icon exist by now, yet the first answer holds. This null is a successful answer,
    // unlike the refusal below for a missing argument.
    EXPECT_EQ(tekst(o.roep("app_icoon", R"({"pad":")" + later + R"("})")), "null");
    EXPECT_FALSE(o.roep("app_icoon", "{}"));
}

TEST(Browsers, ListingBrowsersClearsThePermissionNeededAndTellsTheWindows) {
    AppsOpstelling o;
    o.vergeet_uitvoer();
    EXPECT_EQ(tekst(o.roep("browsers")), "[]");
    EXPECT_TRUE(o.vensters.namen().empty());

    o.installeer_browser("com.google.Chrome", 10);
    o.installeer_browser("com.brave.Browser", std::nullopt);
    o.d.installaties["org.mozilla.firefox"] = nep::maak_bundel(o.map.pad / "Apps", "Firefox.app", {{"CFBundleIdentifier", "org.mozilla.firefox"}});
    // The need is stored under the lower-case id, while the browser is installed as
    // com.google.Chrome; clearing it has to bridge that difference.
    o.zet([](toestand::Toestand& t, kern::Moment) { t.toestemmingNodig["com.google.chrome"] = "Google Chrome"; });
    // Drops what the setup itself sent, so that the single event checked below comes from the
    // listing.
    o.vergeet_uitvoer();

    // Two browsers that are not running still differ: Firefox reports nogNietGevraagd, Brave
    // nietActief.
    EXPECT_EQ(tekst(o.roep("browsers")),
              R"([{"id":"com.google.Chrome","naam":"com.google.Chrome","soort":"chromium","ondersteund":true,"actief":true,"toestemming":"gegeven","plek":"toegankelijkheid"},)"
              R"({"id":"org.mozilla.firefox","naam":"Firefox","soort":"firefox","ondersteund":true,"actief":false,"toestemming":"nogNietGevraagd","plek":"toegankelijkheid"},)"
              R"({"id":"com.brave.Browser","naam":"com.brave.Browser","soort":"chromium","ondersteund":true,"actief":false,"toestemming":"nietActief","plek":"toegankelijkheid"}])");
    EXPECT_TRUE(o.toestand().toestemmingNodig.empty());
    EXPECT_EQ(o.vensters.namen(), std::vector<std::string>{"beeld"});
}

TEST(Browsers, AskingGrantsAndClearsTheNeedAndAnUnknownDesktopGetsInstructions) {
    AppsOpstelling o;
    o.installeer_browser("com.google.Chrome", 10);
    // With this code on the running browser, toestemming reports nogNietGevraagd instead of
    // gegeven.
    o.d.browsers[10].automatisering = -1744;
    o.zet([](toestand::Toestand& t, kern::Moment) { t.toestemmingNodig["com.google.chrome"] = "Google Chrome"; });

    EXPECT_EQ(tekst(o.roep("toestemming", R"({"id":"com.google.Chrome"})")), R"("nogNietGevraagd")");
    EXPECT_EQ(tekst(o.roep("toestemming", R"({"id":"com.example"})")), R"("nietNodig")");
    // Reading the permission leaves the need in place; vraag_toestemming clears it once the answer
    // is gegeven, also for an id in capitals.
    EXPECT_EQ(o.toestand().toestemmingNodig.size(), 1u);

    EXPECT_EQ(tekst(o.roep("vraag_toestemming", R"({"id":"COM.GOOGLE.CHROME"})")), R"("gegeven")");
    EXPECT_TRUE(o.toestand().toestemmingNodig.empty());

    // A desktop without a known accessibility page: the user is told what to switch on.
    ::setenv("XDG_CURRENT_DESKTOP", "XFCE", 1);
    auto r = o.roep("open_toestemmingen", R"({"id":"ORG.MOZILLA.FIREFOX"})");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), platform::gio::toegankelijkheid_uitleg);
}

}  // namespace
}  // namespace zindra::app::test
