#include "kern/site_oordeel.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace zindra::kern;

namespace {

const std::vector<std::string> geen_sites;

struct Geval {
    const char* adres;
    bool vangnet;
    bool dicht;
    bool verwacht_dicht;
    BlokSoort soort;
};

}  // namespace

TEST(SiteOordeel, RecognisesItsOwnLockPageWhichIsNeverLocked) {
    struct {
        const char* adres;
        bool slotpagina;
    } gevallen[] = {
        {"http://127.0.0.1:47113/slot?soort=slot&h=x", true},
        {"http://localhost:47113", true},
        {"127.0.0.1:47113/slot", true},
        {"localhost:47113", true},
        {"http://127.0.0.1:471130/slot", false},  // a further digit
        {"127.0.0.1:47113?x", false},             // a query right after the port
        {"https://127.0.0.1:47113/slot", false},  // only "http://" is taken off
        {"HTTP://127.0.0.1:47113/slot", false},
        {"http://127.0.0.1:47114/slot", false},
        {"http://127.0.0.1/slot", false},
    };
    for (const auto& g : gevallen) EXPECT_EQ(is_slotpagina_adres(g.adres, 47113), g.slotpagina) << g.adres;
    // The lock page is never locked, whatever the rules and the net say.
    EXPECT_FALSE(beoordeel_adres("http://localhost:47113/slot", 47113, true, true, {"localhost"}).dicht);
}

TEST(SiteOordeel, SafetyNetCatchesWordsAndListedDomainsButNotLookalikes) {
    struct {
        const char* host;
        bool gevangen;
    } gevallen[] = {
        {"milford.example", false},    // "milford" becomes "-" before the word test
        {"milfx.example", true},
        {"pornichet.example", false},  // cleaned to -het.example
        {"pornhost.example", true},
        {"a.milfield.milf.example", true},
        {"example.sexy", true},       // last label
        {"sexy.example", false},      // "sexy" only counts as the last label
        {"my.sex.example", true},     // any label
        {"seks.example", true},
        {"sussex.example", false},
        {"www2.pornhub.com", true},   // a listed domain with a label in front
        {"notpornhub.com", true},     // caught by the word, not by the domain
        {"myxvideos.com", true},
        {"kinky.nl", true},
        {"xkinky.nl", false},         // ends in a listed domain without a dot before it
        {"example.xxx", true},
        {"example.adult", true},
        {"nsfwx.example", true},
        {"nieuws.example", false},
        {"example.com.", false},
    };
    for (const auto& g : gevallen) EXPECT_EQ(vangnet_vangt(g.host, "/"), g.gevangen) << g.host;
}

TEST(SiteOordeel, SafetyNetDomainListHasTheAgreedForm) {
    auto d = vangnet_domeinen();
    ASSERT_EQ(d.size(), 94u);
    std::set<std::string_view> uniek(d.begin(), d.end());
    EXPECT_EQ(uniek.size(), d.size());
    int drie = 0;
    for (auto x : d) {
        EXPECT_GE(x.size(), 7u) << x;
        EXPECT_LE(x.size(), 21u) << x;
        EXPECT_FALSE(x.starts_with("www.")) << x;
        EXPECT_EQ(x.find('/'), std::string_view::npos) << x;
        for (char c : x) EXPECT_FALSE(c >= 'A' && c <= 'Z') << x;
        drie += std::count(x.begin(), x.end(), '.') == 2;
    }
    EXPECT_EQ(drie, 1);
}

TEST(SiteOordeel, SafetyNetComesBeforeSiteRules) {
    const std::vector<std::string> sites{"youtube.com", "reddit.com/r/pics", "pornhub.com"};
    Geval gevallen[] = {
        {"https://pornhub.com/x", false, true, true, BlokSoort::Slot},   // net off: only the rule
        {"https://pornhub.com/x", false, false, false, BlokSoort::Slot},  // net off, lock open
        {"https://pornhub.com/x", true, true, true, BlokSoort::Vangnet},  // both: the net wins
        {"https://youtube.com/watch", true, false, false, BlokSoort::Slot},  // net on, lock open
        {"https://m.youtube.com/watch", false, true, true, BlokSoort::Slot},
        {"https://reddit.com/r/PICS/top", false, true, true, BlokSoort::Slot},
        {"https://reddit.com/r/picsx", false, true, false, BlokSoort::Slot},
        {"https://xhamster.com/", false, true, false, BlokSoort::Slot},  // net off, no rule
        {"not an address", true, true, false, BlokSoort::Slot},
        {"javascript:alert(1)", true, true, false, BlokSoort::Slot},
    };
    for (const auto& g : gevallen) {
        auto o = beoordeel_adres(g.adres, 47113, g.vangnet, g.dicht, sites);
        EXPECT_EQ(o.dicht, g.verwacht_dicht) << g.adres;
        if (o.dicht) {
            EXPECT_EQ(o.soort, g.soort) << g.adres;
        }
    }
}

TEST(SiteOordeel, AVerdictNamesTheSiteAndKeepsTheReturnAddressOnlyForTheLock) {
    const std::vector<std::string> sites{"youtube.com"};
    auto met = beoordeel_adres("https://www.YouTube.com/watch?v=1", 47113, false, true, sites);
    EXPECT_EQ(met, (SiteOordeel{true, BlokSoort::Slot, "YouTube", "https://www.YouTube.com/watch?v=1"}));
    auto zonder = beoordeel_adres("youtube.com/watch", 47113, false, true, sites);
    EXPECT_EQ(zonder.terug, "https://youtube.com/watch");
    auto onbekend = beoordeel_adres("http://example.org/", 47113, false, true, {"example.org"});
    EXPECT_EQ(onbekend.naam, "example.org");
    auto net = beoordeel_adres("https://www.pornhub.com/view?x=1", 47113, true, true, sites);
    EXPECT_EQ(net, (SiteOordeel{true, BlokSoort::Vangnet, "pornhub.com", std::nullopt}));
    EXPECT_STREQ(blok_woord(BlokSoort::Vangnet), "vangnet");
    EXPECT_STREQ(blok_woord(BlokSoort::Slot), "slot");
}
