/*
 * Checks how a browser's scripting dictionary becomes the codes for its window class, front tab
 * and tab address, and what comes back when it cannot supply them. The first tests pass dictionary
 * text straight through the scanner and the decision that follows it. The fixture tests write
 * bundles to a temporary folder and go through lees_woordenboek, or through zoek_codes, which
 * first has to find the bundle by process or installation. Order matters within some of those
 * tests, because a GeenTermen answer is remembered and outlives its bundle, while GeenBundel is
 * not.
 */
#include <gtest/gtest.h>

#include "app/hulp/tijdelijk.hpp"
#include "fakes/nep_bureaublad.hpp"
#include "platform/mac/woordenboek.hpp"

namespace zindra::platform {
namespace {

using namespace zindra::platform::mac;

// The state gets the browser kind before the scan, because the kind sets which property name
// counts as the front tab. The scan only fills the state; beslis_termen then gives all the codes
// or nothing.
std::optional<TabTermen> termen_uit(std::string_view sdef, BrowserSoort soort = BrowserSoort::Chromium) {
    WoordenboekStand s(soort);
    scan_woordenboek(sdef, s);
    return beslis_termen(s);
}

TEST(Woordenboek, ReadsTheWindowTabAndAddressCodesForTheBrowserKind) {
    auto sdef = nep::sdef_met("active tab", "acTa", "URL ");
    EXPECT_EQ(termen_uit(sdef), (TabTermen{code("cwin"), code("acTa"), code("URL ")}));
    // Safari's kind looks for "current tab", which this dictionary lacks.
    EXPECT_FALSE(termen_uit(sdef, BrowserSoort::Safari));
    // The property is found although it is written with capitals: names are compared without
    // regard to case, while the codes keep theirs.
    EXPECT_EQ(termen_uit(nep::sdef_met("Current Tab", "cTab", "pURL"), BrowserSoort::Safari),
              (TabTermen{code("cwin"), code("cTab"), code("pURL")}));
}

// Each case isolates one rule of the scan or of the choice of address property. Tag names are
// matched with their case, so <Property> is not seen and the tab code stays missing, whereas class
// names such as 'Tab' and 'Blad' match in any case.
TEST(Woordenboek, ScannerSkipsCommentsCdataAndQuotedBracketsAndMatchesTagsExactly) {
    struct Geval {
        const char* naam;
        std::string sdef;
        std::optional<TabTermen> verwacht;
    };
    // The answer for the cases whose dictionary is usable, apart from the one with entities.
    const TabTermen gewoon{code("cwin"), code("acTa"), code("URL ")};
    // The address comes from the class named by the tab property's type: 'Blad' picks 'URL ' from
    // class blad although tab, with 'tabU', stands earlier. Without a type the class tab is used,
    // also through an extension of it, so 'othr' is passed over. If the named class does not
    // exist, the first URL property in any class serves. A code in hex is read byte by byte:
    // 0x6377696E is 63 77 69 6E, or "cwin".
    std::vector<Geval> gevallen{
        {"tag met hoofdletter telt niet",
         "<class name='window' code='cwin'><Property name='active tab' code='acTa'/></class>"
         "<class name='tab'><property name='URL' code='URL '/></class>",
         std::nullopt},
        {"commentaar en CDATA tellen niet",
         "<!-- <class name='window' code='XXXX'> --><![CDATA[<property name='URL' code='zzzz'/>]]>"
         "<class name='window' code='cwin'><property name='active tab' code='acTa' type='tab'/></class>"
         "<class name='tab'><property name='URL' code='URL '/></class>",
         gewoon},
        {"> binnen aanhalingstekens sluit de tag niet",
         "<class name='window' code='cwin' x='a>b'><property name='active tab' code='acTa'/></class>"
         "<class name='tab'><property name='URL' code='URL '/></class>",
         gewoon},
        {"zonder type zoekt de klasse tab",
         "<class name='other'><property name='URL' code='othr'/></class>"
         "<class name='window' code='cwin'><property name='active tab' code='acTa'/></class>"
         "<class-extension extends='Tab'><property name='url' code='URL '/></class-extension>",
         gewoon},
        {"het type kiest de klasse",
         "<class name='window' code='cwin'><property name='active tab' code='acTa' type='Blad'/></class>"
         "<class name='tab'><property name='URL' code='tabU'/></class>"
         "<class name='blad'><property name='URL' code='URL '/></class>",
         gewoon},
        {"anders het eerste adres",
         "<class name='window' code='cwin'><property name='active tab' code='acTa' type='blad'/></class>"
         "<class name='x'><property name='URL' code='URL '/></class>",
         gewoon},
        {"entiteiten en hex-codes",
         "<class name='window' code='0x6377696E'><property name='active tab' code='a&apos;Ta'/></class>"
         "<class name='tab'><property name='URL' code='0X55524C20'/></class>",
         TabTermen{code("cwin"), code("a'Ta"), code("URL ")}},
        {"een code van drie of vijf tekens telt niet",
         "<class name='window' code='cwin'><property name='active tab' code='acT'/>"
         "<property name='active tab' code='acTaa'/></class><class name='tab'><property name='URL' code='URL '/></class>",
         std::nullopt},
        {"open tag beeindigt de wandeling",
         "<class name='window' code='cwin'><property name='active tab' code='acTa'/></class><class name='tab'><property "
         "name='URL' code='URL '",
         std::nullopt},
        {"geen vensterklasse: cwin",
         "<class name='window'><property name='active tab' code='acTa'/></class>"
         "<class name='tab'><property name='URL' code='URL '/></class>",
         gewoon},
    };
    // The kind is left at Chromium, so every case is searched for "active tab".
    for (const auto& g : gevallen) EXPECT_EQ(termen_uit(g.sdef), g.verwacht) << g.naam;
}

TEST(Woordenboek, FourCharacterCodesAndAttributesAreReadStrictly) {
    // A text of ten characters that starts with 0x is a number rather than four characters:
    // 0x0000002A gives 42.
    EXPECT_EQ(ontcijfer_entiteit("0x0000002A"), 0x2Au);
    // The eight places after 0x may include a plus sign. With only seven places, as on the next
    // line, there is no code.
    EXPECT_EQ(ontcijfer_entiteit("0x+000002A"), 0x2Au);
    EXPECT_FALSE(ontcijfer_entiteit("0x000002A"));
    EXPECT_FALSE(ontcijfer_entiteit("0x0000002G"));
    // Entities are resolved before the length is judged: these 14 characters become the four of
    // "<>&x".
    EXPECT_EQ(ontcijfer_entiteit("&lt;&gt;&amp;x"), code("<>&x"));
    // Four characters, but one is a control character, so there is no code. The literal is split
    // because "\x01c" would otherwise be read as a single hex escape.
    EXPECT_FALSE(ontcijfer_entiteit("ab\x01" "c"));
    // An absent attribute can be passed straight in and simply gives no code.
    EXPECT_FALSE(ontcijfer_entiteit(std::nullopt));
    // Either kind of quote and spaces around the equals sign are accepted, and other attributes
    // are passed over.
    EXPECT_EQ(lees_attribuut(" a = 'x' code=\"y\"", "code"), "y");
    // A value without quotes does not count, and attribute names, unlike the names in their
    // values, must match in case.
    EXPECT_FALSE(lees_attribuut(" code=y", "code"));
    EXPECT_FALSE(lees_attribuut(" Code='y'", "code"));
}

// The reference p points into n, so n must be declared before it. Each test gets a fresh folder
// and fake platform.
struct WoordenboekBundels : ::testing::Test {
    proef::TijdelijkeMap map;
    nep::NepPlatform n;
    mac::Macbureaublad& p = n.mac;

    // Writes a bundle and returns its path. The dictionary name in the bundle's info and the
    // dictionary file itself are given separately, so a test can name a file that does not exist
    // or leave out the name altogether.
    std::string bundel(const std::string& naam, const std::string& id, std::optional<std::string> definitie,
                       std::optional<std::pair<std::string, std::string>> sdef = {}) {
        std::vector<std::pair<std::string, std::string>> info{{"CFBundleIdentifier", id}};
        if (definitie) info.emplace_back("OSAScriptingDefinition", *definitie);
        return nep::maak_bundel(map.pad, naam, info, {}, sdef);
    }
};

TEST_F(WoordenboekBundels, DictionaryNameGetsItsExtensionAndAMissingOrEscapingFileGivesTheDefaults) {
    // The extension is recognised in capitals too; if another ".sdef" were added, the file would
    // not be found.
    auto pad = bundel("Hoofd.app", "com.google.Chrome", "Chrome.SDEF",
                      std::pair{"Chrome.SDEF", nep::sdef_met("active tab", "acTb", "URL ")});
    auto r = lees_woordenboek(p, "com.google.Chrome", BrowserSoort::Chromium, pad);
    EXPECT_EQ(r.soort, WoordenboekUitslag::Termen);
    EXPECT_EQ(r.termen.tabbladterm, code("acTb"));

    // Without the extension ".sdef" is added; a missing file gives the defaults.
    pad = bundel("Zonder.app", "com.brave.Browser", "Brave",
                 std::pair{"Brave.sdef", nep::sdef_met("active tab", "bTab", "URL ")});
    EXPECT_EQ(lees_woordenboek(p, "com.brave.Browser", BrowserSoort::Chromium, pad).termen.tabbladterm, code("bTab"));
    // The info names a dictionary, but no such file is written. That still counts as Termen,
    // unlike a bundle that names no dictionary at all, which gives GeenTermen.
    pad = bundel("Weg.app", "com.apple.Safari", "Safari.sdef");
    EXPECT_EQ(lees_woordenboek(p, "com.apple.Safari", BrowserSoort::Safari, pad),
              (WoordenboekUitslag{WoordenboekUitslag::Termen, standaard_termen(BrowserSoort::Safari)}));

    // A name that leads out of the resources is not followed.
    pad = bundel("Buiten.app", "com.vivaldi.Vivaldi", "../../../Hoofd.app/Contents/Resources/Chrome.SDEF");
    // Three steps up from Contents/Resources reach the folder with all the bundles, where
    // Hoofd.app's dictionary really exists. Following the name would therefore give "acTb", not
    // the defaults.
    EXPECT_EQ(lees_woordenboek(p, "com.vivaldi.Vivaldi", BrowserSoort::Chromium, pad).termen,
              standaard_termen(BrowserSoort::Chromium));
    // Falling back to the defaults is silent.
    EXPECT_TRUE(n.log.empty());
}

TEST_F(WoordenboekBundels, AnOversizedDictionaryGivesTheDefaults) {
    // The dictionary after the 5 MiB of spaces is valid, so "xxxx" would turn up if the file were
    // read in spite of its size.
    std::string groot(5 * 1024 * 1024, ' ');
    groot += nep::sdef_met("active tab", "xxxx", "yyyy");
    auto pad = bundel("Groot.app", "com.operasoftware.Opera", "o.sdef", std::pair{"o.sdef", groot});
    auto r = lees_woordenboek(p, "com.operasoftware.Opera", BrowserSoort::Chromium, pad);
    EXPECT_EQ(r, (WoordenboekUitslag{WoordenboekUitslag::Termen, standaard_termen(BrowserSoort::Chromium)}));
}

TEST_F(WoordenboekBundels, MissingTermsAreRememberedAndLoggedOnceButAMissingBundleIsNot) {
    // No dictionary name in the info: this is the case that is remembered as GeenTermen.
    auto pad = bundel("Kaal.app", "com.Example.Kaal", std::nullopt);
    const std::string melding =
        "com.Example.Kaal kent de termen voor tabbladen niet; websites zijn daar niet op slot te zetten";
    EXPECT_EQ(lees_woordenboek(p, "com.Example.Kaal", BrowserSoort::Chromium, pad).soort, WoordenboekUitslag::GeenTermen);
    // With the bundle gone, a fresh look would give GeenBundel, so the next answer can only come
    // from memory. The identifier in capitals finds it, so the memory ignores case.
    std::filesystem::remove_all(pad);
    EXPECT_EQ(lees_woordenboek(p, "COM.EXAMPLE.KAAL", BrowserSoort::Chromium, pad).soort,
              WoordenboekUitslag::GeenTermen);
    // Two calls, one message, with the identifier spelled as in the first call.
    EXPECT_EQ(n.gelogd(melding), 1u);

    // No bundle is not remembered: installing it later is noticed.
    EXPECT_EQ(lees_woordenboek(p, "com.later", BrowserSoort::Chromium, (map.pad / "Later.app").native()).soort,
              WoordenboekUitslag::GeenBundel);
    // The bundle appears at the same path and under the same identifier as the failed call. Had
    // GeenBundel been kept, the next call would repeat it.
    bundel("Later.app", "com.later", "l.sdef", std::pair{"l.sdef", nep::sdef_met("active tab", "acTa", "URL ")});
    EXPECT_EQ(lees_woordenboek(p, "com.later", BrowserSoort::Chromium, (map.pad / "Later.app").native()).soort,
              WoordenboekUitslag::Termen);
}

TEST_F(WoordenboekBundels, CodesComeFromTheRunningCopyOrElseTheInstallation) {
    // Neither call has a process or bundle to go on, yet Firefox gets GeenTermen where Chrome gets
    // GeenBundel: for Firefox the kind alone decides.
    EXPECT_EQ(zoek_codes(p, "org.mozilla.firefox", BrowserSoort::Firefox, 5).soort, WoordenboekUitslag::GeenTermen);
    EXPECT_EQ(zoek_codes(p, "com.google.Chrome", BrowserSoort::Chromium, 5).soort, WoordenboekUitslag::GeenBundel);

    auto pad = bundel("Chrome.app", "com.google.Chrome", "c.sdef", std::pair{"c.sdef", nep::sdef_met("active tab", "lopn", "URL ")});
    // The process carries the identifier in lower case and is still matched. Its bundle is not
    // listed under installaties, so "lopn" can only come from the running copy.
    n.bureau.start(5, "com.google.chrome", "Chrome", pad);
    auto r = zoek_codes(p, "com.google.Chrome", BrowserSoort::Chromium, 5);
    EXPECT_EQ(r.termen.tabbladterm, code("lopn"));

    auto pad2 = bundel("Edge.app", "com.microsoft.edgemac", "e.sdef", std::pair{"e.sdef", nep::sdef_met("active tab", "inst", "URL ")});
    // Without a pid there is no running copy to ask, and the path comes from the installation.
    n.bureau.installaties["com.microsoft.edgemac"] = pad2;
    EXPECT_EQ(zoek_codes(p, "com.microsoft.edgemac", BrowserSoort::Chromium, std::nullopt).termen.tabbladterm, code("inst"));
}

}  // namespace
}  // namespace zindra::platform
