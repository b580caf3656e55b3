// Reading accessibility elements: what becomes an error, what becomes no value.
#include "platform/mac/toegang.hpp"

#include <gtest/gtest.h>

#include "fakes/nep_bureaublad.hpp"

namespace zindra::platform::test {
namespace {

using namespace zindra::platform::mac;

Waarde tekst(std::string s) { return Waarde{std::move(s)}; }

// One running app with pid 10, a window, and a text field under it whose attributes each hold a
// different kind of value. The elements' identifiers are kept so that a test can address them
// through the Toegang interface or change their state in the fake.
struct ToegangOpstelling {
    nep::NepBureaublad d;
    std::uint64_t app;
    std::uint64_t venster;
    std::uint64_t veld;
    ToegangOpstelling() {
        d.vertrouwd_ = true;
        d.start(10, "org.mozilla.firefox", "Firefox");
        app = d.app_van(10);
        venster = d.nieuw_element(10, app, {{"AXRole", tekst("AXWindow")}});
        veld = d.nieuw_element(10, venster,
                               {{"AXRole", tekst("AXTextField")},
                                {"AXValue", tekst("  met wit\t")},
                                {"AXURL", Waarde{Url{"https://example.org/a"}}},
                                {"AXDescription", Waarde{Url{}}},
                                {"AXSize", Waarde{Maat{3, 4}}}});
    }
};

TEST(Toegang, OnlyTextsAndUrlsAreTextValues) {
    ToegangOpstelling o;
    auto& t = static_cast<Toegang&>(o.d);
    Element veld{o.veld};

    // A missing attribute is not an error: the outer result succeeds and the optional inside it is
    // empty.
    auto geen = kopieer_waarde(t, veld, "AXNietBestaand");
    ASSERT_TRUE(geen);
    EXPECT_FALSE(*geen);

    struct Geval {
        std::string_view attribuut;
        std::optional<std::string> tekst;
    } gevallen[] = {
        {"AXValue", "  met wit\t"},             // unchanged, white space included
        {"AXURL", "https://example.org/a"},     // a URL's absolute text
        {"AXDescription", std::nullopt},        // a URL without one
        {"AXSize", std::nullopt},               // not a text
        {"AXParent", std::nullopt},             // an element
    };
    for (auto& g : gevallen) {
        auto w = kopieer_waarde(t, veld, g.attribuut);
        // Both layers must hold before the value is looked at, so a nullopt on the next line means
        // "there is a value, but no text in it".
        ASSERT_TRUE(w && *w) << g.attribuut;
        EXPECT_EQ(waarde_als_tekst(**w), g.tekst) << g.attribuut;
    }

    // Several in one request: the unreadable one keeps its place as an error value.
    auto drie = kopieer_waarden(t, veld, {"AXRole", "AXNietBestaand", "AXValue"});
    // Three names fill positions 0 to 2 in the order asked, so position 3 is past the end and
    // gives a null pointer. The ASSERTs come first because the checks below dereference.
    ASSERT_TRUE(drie && *drie);
    ASSERT_NE(waarde_op(**drie, 2), nullptr);
    EXPECT_EQ(waarde_op(**drie, 3), nullptr);
    EXPECT_TRUE(std::holds_alternative<FoutWaarde>(waarde_op(**drie, 1)->v));
    EXPECT_EQ(waarde_als_tekst(*waarde_op(**drie, 1)), std::nullopt);
    EXPECT_EQ(waarde_als_tekst(*waarde_op(**drie, 2)), "  met wit\t");
}

TEST(Toegang, EachAccessFailureHasItsKind) {
    ToegangOpstelling o;
    auto& t = static_cast<Toegang&>(o.d);
    Element veld{o.veld};
    using F = ToegangFout;

    o.d.element(o.veld).weg = true;  // its window closed
    EXPECT_EQ(kopieer_waarde(t, veld, "AXValue").error(), (F{F::Ongeldig, 0}));
    EXPECT_EQ(kopieer_waarden(t, veld, {"AXValue"}).error(), (F{F::Ongeldig, 0}));

    o.d.stil.insert(10);
    // The window is read from here on, since the field is already gone and would give Ongeldig.
    EXPECT_EQ(kopieer_waarde(t, Element{o.venster}, "AXRole").error(), (F{F::Stil, 0}));
    o.d.vertrouwd_ = false;
    // App 10 is still in stil at this point, so GeenToegang shows that missing trust outranks an
    // app that does not answer.
    EXPECT_EQ(kopieer_waarden(t, Element{o.venster}, {"AXRole"}).error(), (F{F::GeenToegang, 0}));

    // Actions report any other refusal with its status.
    o.d.vertrouwd_ = true;
    // Trust is back and the app answers again, so the refusal below belongs to the press itself.
    o.d.stil.clear();
    EXPECT_EQ(druk_knop(t, Element{o.venster}).error(), (F{F::Geweigerd, -25206}));
    EXPECT_EQ(beschrijf(F{F::Geweigerd, -25206}), "Geweigerd(-25206)");
    EXPECT_EQ(beschrijf(F{F::GeenToegang, 0}), "GeenToegang");
    // The same window that refuses a press accepts a value, so a refusal concerns one action and
    // not the element.
    EXPECT_TRUE(zet_waarde(t, Element{o.venster}, "x"));
}

TEST(Toegang, ElementsAreTakenFromAMixedListByIndex) {
    // Elements stand at positions 0, 3 and 4, with a text and a boolean between them.
    Waarde gemengd{Waardelijst{Waarde{Element{3}}, tekst("x"), Waarde{true}, Waarde{Element{1}}, Waarde{Element{3}}}};
    // Order and duplicates are kept: Element 3 comes back twice.
    EXPECT_EQ(elementen_van(gemengd), (std::vector<Element>{{3}, {1}, {3}}));
    // An index counts places in the whole list, not among its elements: 1 hits the text and gives
    // nothing, while 3 gives Element 1. Index 5 equals the length and is the first one outside.
    EXPECT_EQ(element_op(gemengd, 1), std::nullopt);
    EXPECT_EQ(element_op(gemengd, 3), Element{1});
    EXPECT_EQ(element_op(gemengd, 5), std::nullopt);
    EXPECT_EQ(waarde_op(gemengd, 5), nullptr);
    // A value that is no list behaves as an empty one, even at index 0.
    EXPECT_TRUE(elementen_van(tekst("geen lijst")).empty());
    EXPECT_EQ(waarde_op(tekst("geen lijst"), 0), nullptr);
}

}  // namespace
}  // namespace zindra::platform::test
