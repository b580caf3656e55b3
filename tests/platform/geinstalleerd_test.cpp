/*
 * Tests how installed applications are found and described, from a single name up to a whole list.
 * Names are stripped of invisible characters, a bundle's property list is read into a name, an
 * identifier and a background mark, and a folder search gathers such bundles in order of name. The
 * last test looks up known browsers through a fake desktop whose table of installations it fills
 * as it goes. The bundles are made in temporary folders, so nothing installed on the machine plays
 * a part.
 */
#include <gtest/gtest.h>

#include "browser_opstelling.hpp"
#include "platform/geinstalleerd.hpp"
#include "platform/mac/bundels.hpp"

namespace zindra::platform {
namespace {

using namespace zindra::platform::mac;

using test::BrowserOpstelling;

TEST(SchoneNaam, InvisibleCharactersAreRemovedAndANameOfOnlyThoseIsNone) {
    // The bytes are a byte order mark in front and a zero-width space behind; once those are gone
    // the plain spaces around the name are trimmed as well.
    EXPECT_EQ(schone_naam("\xEF\xBB\xBF  Notes\xE2\x80\x8B "), "Notes");
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, \x01B
    // and \xADC would each be read as one escape.
    EXPECT_EQ(schone_naam("A\x01" "B\xC2\xAD" "C"), "ABC");
    EXPECT_EQ(schone_naam("\xEF\xBB\xBF \xE2\x80\x83 "), std::nullopt);
    EXPECT_EQ(schone_naam("Caf\xC3\xA9"), "Caf\xC3\xA9");
}

TEST(LeesBundel, NameFallsThroughItsCandidatesAndBackgroundOnlyBundlesAreMarked) {
    proef::TijdelijkeMap map;
    // The file name wins over CFBundleName, which is why the result is Notes and not X.
    auto gewoon = nep::maak_bundel(map.pad, "Notes.app", {{"CFBundleIdentifier", "com.apple.Notes"}, {"CFBundleName", "X"}});
    EXPECT_EQ(lees_bundel(gewoon)->naam, "Notes");

    // A file name of invisible characters falls through to the display name.
    auto bom = nep::maak_bundel(map.pad, "\xEF\xBB\xBF .app", {{"CFBundleIdentifier", "a.b"}, {"CFBundleDisplayName", "Weergave"}});
    EXPECT_EQ(lees_bundel(bom)->naam, "Weergave");
    // An integer is no usable CFBundleName, so no candidate gives a clean name and the raw file
    // name is the last resort. The upper-case .APP shows that the extension is recognised in
    // either case.
    auto getal = nep::maak_bundel(map.pad, "\xE2\x80\x8B.APP", {{"CFBundleIdentifier", "a.c"}},
                                  "<key>CFBundleName</key><integer>5</integer>\n");
    EXPECT_EQ(lees_bundel(getal)->naam, "\xE2\x80\x8B");  // the file name without extension, uncleaned

    // Without an identifier there is no result at all, even though this bundle has a name; a path
    // that does not exist ends the same way.
    EXPECT_FALSE(lees_bundel(nep::maak_bundel(map.pad, "Geen.app", {{"CFBundleName", "Geen"}})));
    EXPECT_FALSE(lees_bundel((map.pad / "Bestaat niet.app").native()));

    struct Geval {
        std::string rauw;
        bool achtergrond;
    };
    int i = 0;
    for (const auto& g : std::initializer_list<Geval>{
             {"<key>LSBackgroundOnly</key><string>YES</string>", true},
             {"<key>LSBackgroundOnly</key><string>1</string>", true},
             {"<key>LSBackgroundOnly</key><integer>1</integer>", true},
             {"<key>LSBackgroundOnly</key><true/>", true},
             {"<key>LSBackgroundOnly</key><string>NO</string>", false},
             {"<key>LSBackgroundOnly</key><array/>", false},
             {"", false},
         }) {
        // The counter gives each case a bundle of its own, A1.app to A7.app, so no property list
        // is left over from the case before.
        auto pad = nep::maak_bundel(map.pad, "A" + std::to_string(++i) + ".app", {{"CFBundleIdentifier", "x.y"}}, g.rauw);
        EXPECT_EQ(lees_bundel(pad)->achtergrond, g.achtergrond) << g.rauw;
    }
}

TEST(DoorzoekMap, SearchGoesOneFolderDeepSortsByNameAndSkipsHiddenBackgroundAndNestedBundles) {
    proef::TijdelijkeMap map;
    auto apps = map.pad / "Applications";
    nep::maak_bundel(apps, "Zeta.app", {{"CFBundleIdentifier", "com.z"}});
    nep::maak_bundel(apps, "Alfa.app", {{"CFBundleIdentifier", "com.a"}});
    nep::maak_bundel(apps, ".Verborgen.app", {{"CFBundleIdentifier", "com.v"}});
    // Each of the next bundles drops out for one reason: Achter runs in the background, Kaal has
    // no identifier, Diep lies two folders down and Binnen sits inside another bundle.
    nep::maak_bundel(apps, "Achter.app", {{"CFBundleIdentifier", "com.ach"}, {"LSBackgroundOnly", "1"}});
    nep::maak_bundel(apps, "Kaal.app", {});
    nep::maak_bundel(apps / "Utilities", "Term.app", {{"CFBundleIdentifier", "com.t"}});
    nep::maak_bundel(apps / "Utilities" / "Diep", "Diep.app", {{"CFBundleIdentifier", "com.d"}});
    nep::maak_bundel(apps / "Alfa.app" / "Contents", "Binnen.app", {{"CFBundleIdentifier", "com.binnen"}});

    std::vector<GeinstalleerdeApp> uit;
    doorzoek_map(apps.native(), Mapdiepte::MetSubmappen, std::nullopt, uit);
    std::vector<std::string> ids;
    for (auto& b : uit) ids.push_back(b.id);
    // The order is by name across both folders (Alfa, Term, Zeta), so the one from Utilities lands
    // between the two from the top folder.
    EXPECT_EQ(ids, (std::vector<std::string>{"com.a", "com.t", "com.z"}));
    EXPECT_EQ(uit[1].pad, (apps / "Utilities" / "Term.app").native());

    uit.clear();
    doorzoek_map(apps.native(), Mapdiepte::AlleenDeze, std::nullopt, uit);
    // Without subfolders Term is gone, which leaves Alfa and Zeta.
    EXPECT_EQ(uit.size(), 2u);

    auto sys = map.pad / "System";
    nep::maak_bundel(sys, "Mail.app", {{"CFBundleIdentifier", "com.apple.Mail"}});
    nep::maak_bundel(sys, "Calculator.app", {{"CFBundleIdentifier", "com.apple.calculator"}});
    uit.clear();
    // Given a list, the search keeps just the bundles on it: Mail is on the system list and
    // Calculator is not.
    doorzoek_map(sys.native(), Mapdiepte::AlleenDeze, systeem_apps(), uit);
    ASSERT_EQ(uit.size(), 1u);
    EXPECT_EQ(uit[0].naam, "Mail");

    uit.clear();
    doorzoek_map((map.pad / "ontbreekt").native(), Mapdiepte::MetSubmappen, std::nullopt, uit);
    EXPECT_TRUE(uit.empty());
}

TEST(VindApp, InstalledBrowsersAreListedOnceWithTheirSupportAndRunningState) {
    BrowserOpstelling o;
    o.start_browser("com.google.Chrome", 10);
    // Shared by all the calls below: it carries the identifiers already given, and so a later row
    // can be recognised as a duplicate.
    std::vector<std::string> gezien;
    const auto* chrome = zoek_browser("com.google.Chrome");
    auto g = vind_app(o.p, gezien, *chrome);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->naam, "com.google.Chrome");  // the bundle's file name
    EXPECT_TRUE(g->ondersteund);
    EXPECT_TRUE(g->actief);

    // A second row resolving to the same installed identifier is given once.
    o.d.installaties["com.google.Chrome.beta"] = o.d.installaties["com.google.Chrome"];
    EXPECT_FALSE(vind_app(o.p, gezien, *zoek_browser("com.google.Chrome.beta")));

    // No identifier in the bundle: the row's own; no dictionary: unsupported.
    o.d.installaties["com.brave.Browser"] = nep::maak_bundel(o.map.pad, "Brave.app", {});
    g = vind_app(o.p, gezien, *zoek_browser("com.brave.Browser"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->id, "com.brave.Browser");
    // The bundle has no identifier to be read by, so the name is not taken from its file name
    // either, which would have given Brave.
    EXPECT_EQ(g->naam, "Brave Browser");
    o.d.installaties["com.vivaldi.Vivaldi"] = nep::maak_bundel(o.map.pad, "Vivaldi.app", {{"CFBundleIdentifier", "com.vivaldi.Vivaldi"}});
    g = vind_app(o.p, gezien, *zoek_browser("com.vivaldi.Vivaldi"));
    EXPECT_FALSE(g->ondersteund);
    EXPECT_FALSE(g->actief);

    o.d.installaties["org.mozilla.firefox"] = nep::maak_bundel(o.map.pad, "Firefox.app", {{"CFBundleIdentifier", "org.mozilla.firefox"}});
    // Firefox counts as supported although its bundle, like the one of Vivaldi above, has nothing
    // but an identifier.
    EXPECT_TRUE(vind_app(o.p, gezien, *zoek_browser("org.mozilla.firefox"))->ondersteund);
    EXPECT_FALSE(vind_app(o.p, gezien, *zoek_browser("com.apple.Safari")));
}

}  // namespace
}  // namespace zindra::platform
