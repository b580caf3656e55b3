/*
 * Edits app and site lists in place and checks the result and the returned flag. An add returns
 * true when what was asked for is on the list afterwards, new or not, and false when there is no
 * room, in which case the list keeps its size.
 */
#include "kern/lijsten.hpp"

#include <gtest/gtest.h>

using namespace zindra::kern;

TEST(Lijsten, AppsJoinAndLeaveTheListByACaseInsensitiveId) {
    std::vector<AppRef> l{{"org.Mozilla.Firefox", "Firefox"}};
    EXPECT_TRUE(voeg_app_toe(l, {"ORG.mozilla.firefox", "Andere naam"}));  // already there: the first name stays
    EXPECT_TRUE(voeg_app_toe(l, {"com.slack", "Slack"}));
    EXPECT_EQ(l, (std::vector<AppRef>{{"org.Mozilla.Firefox", "Firefox"}, {"com.slack", "Slack"}}));
    // Only A-Z fold: other letters must match exactly.
    EXPECT_FALSE(zelfde_app_id("É.app", "é.app"));
    haal_app_weg(l, "é.app");
    haal_app_weg(l, "org.mozilla.FIREFOX");
    EXPECT_EQ(l, (std::vector<AppRef>{{"com.slack", "Slack"}}));

    std::vector<AppRef> vol(max_lijst_lengte, AppRef{"a", "A"});
    // One entry gets its own id, so adding "Z" succeeds on a full list only if the search for a
    // known id comes before the capacity check.
    vol.back().id = "z";
    EXPECT_FALSE(voeg_app_toe(vol, {"nieuw", "N"}));
    EXPECT_TRUE(voeg_app_toe(vol, {"Z", "al op de lijst"}));
    EXPECT_EQ(vol.size(), max_lijst_lengte);
}

TEST(Lijsten, SitesJoinTheListOnlyWhenAllOfThemFit) {
    std::vector<std::string> l{"a.nl", "b.nl"};
    EXPECT_TRUE(voeg_sites_toe(l, {"c.nl", "a.nl", "d.nl"}));
    EXPECT_EQ(l, (std::vector<std::string>{"a.nl", "b.nl", "c.nl", "d.nl"}));
    haal_sites_weg(l, {"b.nl", "onbekend.nl", "d.nl"});
    EXPECT_EQ(l, (std::vector<std::string>{"a.nl", "c.nl"}));

    std::vector<std::string> bijna(max_lijst_lengte - 1, "x.nl");
    EXPECT_FALSE(voeg_sites_toe(bijna, {"y.nl", "x.nl", "z.nl"}));  // two new, one place: none goes on
    EXPECT_EQ(bijna.size(), max_lijst_lengte - 1);
    // Here only y.nl is new, so it takes the last free place.
    EXPECT_TRUE(voeg_sites_toe(bijna, {"x.nl", "y.nl"}));
    EXPECT_EQ(bijna.back(), "y.nl");
}
