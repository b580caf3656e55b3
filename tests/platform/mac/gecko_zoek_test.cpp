// Finding a Gecko browser's window, tab panel and page in the simulated tree.
#include "platform/mac/gecko_zoek.hpp"

#include <gtest/gtest.h>

#include "fakes/nep_gecko.hpp"

namespace zindra::platform::test {

using nep::GeckoOpstelling;
using nep::tekst;
namespace {

using namespace zindra::platform::mac;

using namespace std::chrono_literals;

TEST(GeckoGeheugen, StateIsTakenOnceByPidAndFoldedIdAndHoldsAtMostEight) {
    GeckoGeheugen g;
    LopendeApp a{"org.mozilla.firefox", "Firefox", 20, BrowserSoort::Firefox};
    GeckoStaat s;
    s.onleesbaar = true;
    g.leg_staat_terug(a, s);
    LopendeApp hoofdletters = a;
    hoofdletters.id = "ORG.Mozilla.Firefox";
    EXPECT_TRUE(g.neem_staat(hoofdletters).onleesbaar);  // taken out, folded id
    EXPECT_FALSE(g.neem_staat(a).onleesbaar);            // nothing left

    g.leg_staat_terug(a, s);
    LopendeApp ander = a;
    ander.id = "org.mozilla.firefoxdeveloperedition";
    EXPECT_FALSE(g.neem_staat(ander).onleesbaar);  // another program under that pid
    EXPECT_EQ(g.aantal(), 0u);

    for (std::int32_t pid = 1; pid <= 8; ++pid) g.leg_staat_terug({a.id, a.naam, pid, a.soort}, s);
    EXPECT_EQ(g.aantal(), 8u);
    g.leg_staat_terug({a.id, a.naam, 9, a.soort}, s);  // the ninth empties the memory first
    EXPECT_EQ(g.aantal(), 1u);
    EXPECT_TRUE(g.neem_staat({a.id, a.naam, 9, a.soort}).onleesbaar);
}

// A chain of `diepte` plain elements under the window with the sought
// element at its end, or a flat row of `breedte` elements with it last.
struct Boom {
    GeckoOpstelling o;
    std::uint64_t wortel = o.d.nieuw_element(o.app.pid, std::nullopt, {});
    std::uint64_t keten(int diepte, std::string rol, std::string id) {
        auto e = wortel;
        for (int i = 1; i < diepte; ++i) e = o.nieuw(e, "AXGroup");
        return o.nieuw(e, std::move(rol), std::move(id));
    }
    std::uint64_t rij(int breedte, std::string rol, std::string id) {
        for (int i = 1; i < breedte; ++i) o.nieuw(wortel, "AXGroup");
        return o.nieuw(wortel, std::move(rol), std::move(id));
    }
};

TEST(GeckoZoek, WalksStopAtTheirDepthAndElementLimits) {
    struct Geval {
        const char* wat;
        bool keten;
        int maat;
        bool gevonden;
    } dom[] = {
        {"panel at depth 5", true, 5, true},   {"panel at depth 6", true, 6, false},
        {"400th element", false, 399, true},   {"401st element", false, 400, false},
    };
    for (auto& g : dom) {
        Boom b;
        auto doel = g.keten ? b.keten(g.maat, "AXGroup", "tabbrowser-tabpanels") : b.rij(g.maat, "AXGroup", "tabbrowser-tabpanels");
        auto r = zoek_dom_id(b.o.d, Element{b.wortel}, "tabbrowser-tabpanels", 5, 400);
        ASSERT_TRUE(r) << g.wat;
        EXPECT_EQ(r->element == Element{doel}, g.gevonden) << g.wat;
    }
    Geval web[] = {
        {"page at depth 3", true, 3, true},  {"page at depth 4", true, 4, false},
        {"40th element", false, 39, true},   {"41st element", false, 40, false},
    };
    for (auto& g : web) {
        Boom b;
        auto doel = g.keten ? b.keten(g.maat, "AXWebArea", "") : b.rij(g.maat, "AXWebArea", "");
        auto r = zoek_webpagina(b.o.d, Element{b.wortel});
        ASSERT_TRUE(r) << g.wat;
        EXPECT_EQ(*r == Element{doel}, g.gevonden) << g.wat;
    }

    // Never into page content or the panel, tab strip, bookmarks bar or sidebar.
    for (std::string binnen : {"AXWebArea", "tabbrowser-tabpanels", "tabbrowser-tabs", "tabbrowser-arrowscrollbox",
                               "PersonalToolbar", "sidebar-box"}) {
        Boom b;
        bool rol = binnen == "AXWebArea";
        auto tussen = b.o.nieuw(b.wortel, rol ? binnen : "AXGroup", rol ? "" : binnen);
        b.o.nieuw(tussen, "AXTextField", "urlbar-input");
        auto r = zoek_dom_id(b.o.d, Element{b.wortel}, "urlbar-input", 8, 1500);
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->element) << binnen;
        EXPECT_TRUE(r->zag_dom);
    }

    // A stale element is skipped; a slow browser's answer is an error.
    Boom b;
    auto doel = b.rij(3, "AXWebArea", "");
    b.o.d.element(b.o.d.element(b.wortel).kinderen[0]).weg = true;
    EXPECT_EQ(*zoek_webpagina(b.o.d, Element{b.wortel}), Element{doel});
    b.o.d.stil.insert(b.o.app.pid);
    EXPECT_EQ(zoek_webpagina(b.o.d, Element{b.wortel}).error().soort, ToegangFout::Stil);
}

TEST(GeckoZoek, FocusedUnminimisedWindowIsChosenAndKeptWithoutFurtherRequests) {
    GeckoOpstelling o;
    Element app{o.app_el};
    GeckoStaat staat;
    ASSERT_EQ(vind_paginavlak(o.mac, app, staat), VlakUitslag::Gevonden);
    EXPECT_EQ(staat.venster->paginavlak, Element{o.vlak});
    EXPECT_EQ(staat.venster->kader, (Kader{0, 100, 1000, 700}));

    // The kept window is still focused: no further request.
    auto voor = o.d.ax_vragen;
    EXPECT_EQ(vind_paginavlak(o.mac, app, staat), VlakUitslag::Gevonden);
    EXPECT_EQ(o.d.ax_vragen, voor + 1);

    // The application reports itself as its focused window.
    o.d.element(o.app_el).attr["AXFocusedWindow"] = GeckoOpstelling::el(o.app_el);
    EXPECT_EQ(vind_paginavlak(o.mac, app, staat), VlakUitslag::GeenVenster);
    EXPECT_FALSE(staat.venster);

    // Only minimised windows: none is chosen.
    o.d.element(o.app_el).attr.erase("AXFocusedWindow");
    o.d.element(o.venster).attr["AXMinimized"] = Waarde{true};
    EXPECT_EQ(vind_paginavlak(o.mac, app, staat), VlakUitslag::GeenVenster);
    EXPECT_FALSE(staat.venster);
}

TEST(GeckoZoek, WindowsWithoutAPagePaneAreSkippedForTenSeconds) {
    GeckoOpstelling o;
    Element app{o.app_el};
    o.d.element(o.venster).attr["AXMinimized"] = Waarde{true};
    o.d.element(o.app_el).attr.erase("AXMainWindow");
    std::vector<std::uint64_t> lege;
    for (int i = 0; i < 9; ++i) {
        auto v = o.nieuw(o.app_el, "AXWindow", "dialog-" + std::to_string(i));
        o.nieuw(v, "AXButton", "ok");
        lege.push_back(v);
    }
    GeckoStaat staat;
    o.d.element(o.app_el).attr["AXFocusedWindow"] = GeckoOpstelling::el(lege[8]);
    // Focused, then the first eight of the list: the main one and seven of the dialogs.
    EXPECT_EQ(vind_paginavlak(o.mac, app, staat), VlakUitslag::GeenVenster);
    EXPECT_EQ(staat.overgeslagen.size(), 8u);
    EXPECT_EQ(o.n.gelogd("een venster van de browser zonder paginavlak telt even niet mee"), 8u);

    // The ninth pushes out the oldest; a skipped window clears the blind verdict.
    o.d.verstrijk(1s);
    o.d.element(o.app_el).attr["AXWindows"] = Waarde{Waardelijst{GeckoOpstelling::el(lege[0])}};
    o.d.element(o.app_el).attr["AXFocusedWindow"] = GeckoOpstelling::el(lege[7]);
    staat.onleesbaar = true;
    EXPECT_EQ(vind_paginavlak(o.mac, app, staat), VlakUitslag::GeenVenster);
    EXPECT_FALSE(staat.onleesbaar);
    ASSERT_EQ(staat.overgeslagen.size(), 8u);
    EXPECT_EQ(staat.overgeslagen.front().venster, Element{lege[0]});
    EXPECT_EQ(staat.overgeslagen.back().venster, Element{lege[7]});

    // Ten seconds on, the first ones are examined again; the later one is still skipped.
    o.d.verstrijk(9s);
    EXPECT_EQ(vind_paginavlak(o.mac, app, staat), VlakUitslag::GeenVenster);
    ASSERT_EQ(staat.overgeslagen.size(), 2u);
    EXPECT_EQ(staat.overgeslagen[0].venster, Element{lege[7]});
    EXPECT_EQ(staat.overgeslagen[1].venster, Element{lege[0]});
}

TEST(GeckoZoek, ProbePointsAreTriedInTurnAndAHitIsRememberedPerPoint) {
    GeckoOpstelling o;
    Element app{o.app_el};
    GeckoStaat staat;
    ASSERT_EQ(vind_paginavlak(o.mac, app, staat), VlakUitslag::Gevonden);
    auto& v = *staat.venster;
    // The page covers only the upper right quarter: point 2 finds it.
    for (auto id : {o.tab, o.pagina, o.inhoud})
        o.d.element(id).attr["AXPosition"] = Waarde{Punt{500, 100}}, o.d.element(id).attr["AXSize"] = Waarde{Maat{500, 350}};
    auto r = wijs_aan(o.d, app, v);
    ASSERT_TRUE(r && *r);
    EXPECT_EQ((*r)->punt, 2);
    EXPECT_EQ((*r)->adres, "https://www.youtube.com/watch");
    EXPECT_EQ((*r)->pagina, Element{o.pagina});
    EXPECT_EQ((*r)->tabblad, Element{o.tab});
    EXPECT_EQ(v.volgende, 3);

    // Point 3 misses, then point 0, 1, then 2 again: its slot answers with one read.
    auto voor = o.d.ax_vragen;
    ASSERT_TRUE(*wijs_aan(o.d, app, v));
    EXPECT_EQ(v.volgende, 3);
    EXPECT_EQ(v.peilingen[2].pagina, Element{o.pagina});

    // A stale page in the slot: the walk runs again and finds the new one.
    o.d.element(o.pagina).weg = true;
    auto nieuw = o.nieuw(o.tab, "AXWebArea", "", GeckoOpstelling::met_kader({{"AXURL", Waarde{Url{"https://nieuw.example/"}}}}, 500, 100, 500, 350));
    o.d.element(o.inhoud).ouder = nieuw;
    r = peil_punt(o.d, app, v, 2);
    ASSERT_TRUE(r && *r);
    EXPECT_EQ((*r)->pagina, Element{nieuw});
    EXPECT_EQ((*r)->adres, "https://nieuw.example/");
    EXPECT_GT(o.d.ax_vragen, voor);

    // The panel moved: four misses, a new frame, slots cleared, four more probes.
    for (auto id : {o.vlak, o.tab, nieuw, o.inhoud}) o.d.element(id).attr["AXPosition"] = Waarde{Punt{2000, 100}};
    for (auto id : {o.vlak, o.tab, nieuw, o.inhoud}) o.d.element(id).attr["AXSize"] = Waarde{Maat{1000, 700}};
    r = wijs_aan(o.d, app, v);
    ASSERT_TRUE(r && *r);
    EXPECT_EQ(v.kader, (Kader{2000, 100, 1000, 700}));
    EXPECT_EQ((*r)->punt, 3);
    EXPECT_EQ(v.volgende, 0);

    // Hitting the panel itself gives no page; a page without an address still counts.
    o.d.element(o.tab).attr.erase("AXSize");
    o.d.element(nieuw).attr.erase("AXSize");
    o.d.element(o.inhoud).attr.erase("AXSize");
    v.peilingen = {};
    EXPECT_FALSE(*peil_punt(o.d, app, v, 0));
    o.d.element(nieuw).attr["AXSize"] = Waarde{Maat{1000, 700}};
    o.d.element(nieuw).attr.erase("AXURL");
    r = peil_punt(o.d, app, v, 0);
    ASSERT_TRUE(r && *r);
    EXPECT_EQ((*r)->adres, std::nullopt);
}

}  // namespace
}  // namespace zindra::platform::test
