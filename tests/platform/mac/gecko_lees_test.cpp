// Reading and redirecting a Gecko browser's front tab in the simulated tree.
#include <gtest/gtest.h>

#include "fakes/nep_gecko.hpp"
#include "platform/browser.hpp"
#include "platform/mac/gecko.hpp"

namespace zindra::platform::test {

using nep::GeckoOpstelling;
using nep::tekst;
namespace {

using namespace zindra::platform::mac;

using namespace std::chrono_literals;

const std::string slot_adres = "http://127.0.0.1:47113/slot?soort=slot&naam=youtube.com&h=0123";

// The kept state, left in the memory.
GeckoStaat kijk(GeckoOpstelling& o) {
    auto s = o.mac.gecko.neem_staat(o.app);
    auto kopie = s;
    o.mac.gecko.leg_staat_terug(o.app, std::move(s));
    return kopie;
}

TEST(GeckoLezen, AReadAfterAllProbePointsAreKnownCostsThreeRequests) {
    GeckoOpstelling o;
    EXPECT_EQ(lees_adres(o.p, o.app), AdresUitslag::met("https://www.youtube.com/watch"));
    EXPECT_EQ(o.d.wachttijden, std::vector<float>{1.0f});

    // Each read starts at the next probe point; once all four know their page,
    // a read is the kept window, one probe and one address read.
    for (int i = 0; i < 3; ++i) lees_adres(o.p, o.app);
    auto voor = o.d.ax_vragen;
    o.d.element(o.pagina).attr["AXURL"] = Waarde{Url{"view-source:https://example.org/"}};
    EXPECT_EQ(lees_adres(o.p, o.app), AdresUitslag::met("https://example.org/"));
    EXPECT_EQ(o.d.ax_vragen - voor, 3u);
    EXPECT_EQ(o.d.wachttijden.size(), 1u);

    // What the address attribute shows but is no web address.
    o.d.element(o.pagina).attr["AXURL"] = Waarde{Url{"about:newtab"}};
    EXPECT_EQ(lees_adres(o.p, o.app).soort, AdresUitslag::Niets);
}

TEST(GeckoLezen, WithoutTrustThereIsNoPermissionAndAFailedReadIsNothing) {
    GeckoOpstelling o;
    o.d.vertrouwd_ = false;
    EXPECT_EQ(lees_adres(o.p, o.app).soort, AdresUitslag::GeenToestemming);
    LopendeApp weg = o.app;
    weg.pid = 99;  // has just ended
    EXPECT_EQ(lees_adres(o.p, weg).soort, AdresUitslag::Niets);

    o.d.vertrouwd_ = true;
    o.d.stil.insert(o.app.pid);
    EXPECT_EQ(lees_adres(o.p, o.app).soort, AdresUitslag::Niets);
    EXPECT_EQ(o.n.gelogd("org.mozilla.firefox: adres lezen gaf Stil"), 1u);
    EXPECT_EQ(o.mac.gecko.aantal(), 1u);  // put back on the error path too
}

TEST(GeckoLezen, WhenNoProbeHitsAPageTheDetourThroughTheTabsFindsTheOnlyOne) {
    GeckoOpstelling o;
    // Nothing under the probe points and no focused element: the detour finds the page.
    for (auto id : {o.vlak, o.tab, o.pagina, o.inhoud}) o.d.element(id).attr.erase("AXSize");
    o.d.element(o.vlak).attr["AXSize"] = Waarde{Maat{1000, 700}};
    std::string record = "aanwijzen levert geen pagina op; langs de omweg wel";
    EXPECT_EQ(lees_adres(o.p, o.app), AdresUitslag::met("https://www.youtube.com/watch"));
    EXPECT_EQ(o.n.gelogd(record), 1u);
    EXPECT_TRUE(kijk(o).laatste_pagina);
    EXPECT_EQ(lees_adres(o.p, o.app), AdresUitslag::met("https://www.youtube.com/watch"));
    EXPECT_EQ(o.n.gelogd(record), 1u);  // the same outcome again is not logged

    // A second tab with a page: two pages in view, none preferred.
    auto tweede = o.nieuw(o.vlak, "AXGroup");
    o.nieuw(tweede, "AXWebArea", "", {{"AXURL", Waarde{Url{"https://example.org/"}}}});
    EXPECT_EQ(lees_adres(o.p, o.app).soort, AdresUitslag::Niets);
    EXPECT_EQ(o.n.gelogd("aanwijzen levert geen pagina op; langs de omweg ook niet"), 1u);
    EXPECT_FALSE(kijk(o).laatste_pagina);  // cleared at the start of the read
}

TEST(GeckoLezen, AStandardWindowWithoutDomIdsIsUnreadableOnlyWhenReadOftenEnough) {
    struct Geval {
        const char* wat;
        const char* subrol;
        std::chrono::milliseconds stap;
        int rondes;
        bool onleesbaar;
    } gevallen[] = {
        {"standard window, reads 700 ms apart", "AXStandardWindow", 700ms, 16, true},
        {"reads more than 3 s apart", "AXStandardWindow", 3001ms, 8, false},
        {"reads exactly 3 s apart", "AXStandardWindow", 3000ms, 5, true},
        {"no standard window", "AXDialog", 700ms, 30, false},
    };
    for (auto& g : gevallen) {
        GeckoOpstelling o;
        // A window that exposes no DOM identifiers at all.
        auto blind = o.nieuw(o.app_el, "AXWindow", "", {{"AXSubrole", tekst(g.subrol)}});
        o.nieuw(blind, "AXGroup");
        o.d.element(o.venster).weg = true;
        o.d.element(o.app_el).attr["AXFocusedWindow"] = GeckoOpstelling::el(blind);
        o.d.element(o.app_el).attr["AXMainWindow"] = GeckoOpstelling::el(blind);
        std::vector<AdresUitslag::Soort> uit;
        std::chrono::milliseconds verstreken{0};
        std::optional<std::chrono::milliseconds> onleesbaar_na;
        for (int i = 0; i < g.rondes; ++i) {
            auto s = lees_adres(o.p, o.app).soort;
            if (s == AdresUitslag::Onleesbaar && !onleesbaar_na) onleesbaar_na = verstreken;
            if (onleesbaar_na) {
                EXPECT_EQ(s, AdresUitslag::Onleesbaar) << g.wat;  // sticky
            }
            o.d.verstrijk(g.stap);
            verstreken += g.stap;
        }
        EXPECT_EQ(onleesbaar_na.has_value(), g.onleesbaar) << g.wat;
        if (onleesbaar_na) {
            EXPECT_GE(*onleesbaar_na, 10s) << g.wat;
            EXPECT_LT(*onleesbaar_na, 10s + g.stap) << g.wat;
        }
        // The full interface is asked for at the first blind read and again 5 s or more later.
        auto per = std::max<std::int64_t>(1, (5000 + g.stap.count() - 1) / g.stap.count());
        EXPECT_EQ(o.keer_gezet(o.app_el, "AXEnhancedUserInterface"),
                  static_cast<std::size_t>((g.rondes + per - 1) / per))
            << g.wat;
    }
}

TEST(GeckoVerleggen, RedirectingPressesTheSuggestionRowOrReturnAndFailsWithoutEither) {
    struct Geval {
        const char* wat;
        bool rij_past;
        bool toetsen;
        std::string fout;  // empty: success
        bool return_gestuurd;
    } gevallen[] = {
        {"the suggestion row is pressed", true, true, "", false},
        {"no matching row: the Return key", false, true, "", true},
        {"no row and no keys", false, false, "het adres staat in de adresbalk maar liet zich niet bevestigen", false},
    };
    for (auto& g : gevallen) {
        GeckoOpstelling o;
        if (!g.rij_past) o.rij_titel = [](const std::string&) { return std::string("iets anders"); };
        o.d.toetsen_toegestaan = g.toetsen;
        ASSERT_EQ(lees_adres(o.p, o.app).soort, AdresUitslag::Adres);
        auto r = verleg_tabblad(o.p, o.app, slot_adres);
        EXPECT_EQ(r ? std::string() : r.error(), g.fout) << g.wat;
        if (g.fout.empty()) {
            EXPECT_EQ(o.adres(), slot_adres) << g.wat;
        }
        EXPECT_EQ(!o.d.toetsen.empty(), g.return_gestuurd) << g.wat;
        EXPECT_EQ(o.keer_gezet(o.invoer, "AXValue"), 1u) << g.wat;
        // The step times are logged whenever the four steps ran without error.
        std::size_t tijden = 0;
        for (auto& [niveau, t] : o.n.log) tijden += t.starts_with("verleggen: tabblad kiezen ");
        EXPECT_EQ(tijden, g.fout.empty() ? 1u : 0u) << g.wat;
    }
}

TEST(GeckoVerleggen, RedirectingSkipsTheSameAddressAndRetriesAChangedField) {
    {
        // Already there, up to a fragment and a trailing "/": the field is not touched.
        GeckoOpstelling o("https://example.org/a/#boven");
        EXPECT_TRUE(verleg_tabblad(o.p, o.app, "https://example.org/a"));
        EXPECT_EQ(o.keer_gezet(o.invoer, "AXValue"), 0u);
    }
    {
        // The completion changes the field once: the address is set again.
        GeckoOpstelling o;
        o.aanvulling = "x";
        EXPECT_TRUE(verleg_tabblad(o.p, o.app, slot_adres));
        EXPECT_EQ(o.keer_gezet(o.invoer, "AXValue"), 2u);
        EXPECT_EQ(o.adres(), slot_adres);
    }
    {
        // A tab at half the panel's width that will not be selected.
        GeckoOpstelling o;
        o.d.element(o.tab).attr["AXSize"] = Waarde{Maat{500, 700}};
        o.d.element(o.pagina).attr["AXSize"] = Waarde{Maat{500, 700}};
        o.d.element(o.inhoud).attr["AXSize"] = Waarde{Maat{500, 700}};
        o.d.element(o.tab).bij_actie = [](std::string_view) { return 0; };
        auto begin = o.d.monotoon();
        auto r = verleg_tabblad(o.p, o.app, slot_adres);
        EXPECT_EQ(r.error(), "het tabblad staat naast een ander en liet zich niet kiezen");
        EXPECT_LE(o.d.monotoon() - begin, 280ms);
    }
    {
        // The tab leaves for another web address within the second: arrived.
        GeckoOpstelling o;
        o.volgt_return = false;
        o.rij_titel = [](const std::string&) { return std::string("iets anders"); };
        o.d.bij_toets = [&o](std::int32_t, std::uint16_t) {
            o.d.element(o.pagina).attr["AXURL"] = Waarde{Url{"https://elders.example/"}};
        };
        EXPECT_TRUE(verleg_tabblad(o.p, o.app, slot_adres));
    }
    {
        // The tab never arrives: the step times are still logged.
        GeckoOpstelling o;
        o.rij_titel = [](const std::string&) { return std::string("iets anders"); };
        o.volgt_return = false;
        auto r = verleg_tabblad(o.p, o.app, slot_adres);
        EXPECT_EQ(r.error(), "het tabblad is niet binnen de tijd op het nieuwe adres aangekomen");
        std::size_t tijden = 0;
        for (auto& [niveau, t] : o.n.log) tijden += t.starts_with("verleggen: tabblad kiezen ");
        EXPECT_EQ(tijden, 1u);
    }
    {
        // A read moments ago insists on that page; one more than 3 s ago probes afresh.
        GeckoOpstelling o;
        ASSERT_EQ(lees_adres(o.p, o.app).soort, AdresUitslag::Adres);
        auto ander = o.nieuw(o.tab, "AXWebArea", "",
                             GeckoOpstelling::met_kader({{"AXURL", Waarde{Url{"https://ander.example/"}}}}, 0, 100, 1000, 700));
        o.d.element(o.pagina).attr.erase("AXSize");
        o.d.element(o.inhoud).attr.erase("AXSize");
        EXPECT_EQ(verleg_tabblad(o.p, o.app, slot_adres).error(), "het tabblad waar het om ging is niet meer te zien");
        ASSERT_EQ(lees_adres(o.p, o.app), AdresUitslag::met("https://ander.example/"));
        o.d.verstrijk(3001ms);
        o.pagina = ander;  // the fixture's navigation loads into the page in view
        EXPECT_TRUE(verleg_tabblad(o.p, o.app, slot_adres));
        EXPECT_EQ(o.adres(), slot_adres);
    }
    {
        // Failures of the accessibility interface as texts.
        GeckoOpstelling o;
        o.d.stil.insert(o.app.pid);
        EXPECT_EQ(verleg_tabblad(o.p, o.app, slot_adres).error(), "de browser antwoordt niet");
        o.d.vertrouwd_ = false;
        EXPECT_EQ(verleg_tabblad(o.p, o.app, slot_adres).error(), "geen toestemming om in deze browser mee te kijken");
    }
}

TEST(GeckoVerleggen, DurationsAreWrittenInTheirLargestWholeUnit) {
    EXPECT_EQ(duur_tekst(0ns), "0ns");
    EXPECT_EQ(duur_tekst(15ms), "15ms");
    EXPECT_EQ(duur_tekst(1500ms), "1.5s");
    EXPECT_EQ(duur_tekst(250us), "250\xC2\xB5s");
    EXPECT_EQ(duur_tekst(1'000'001ns), "1.000001ms");
}

}  // namespace
}  // namespace zindra::platform::test
