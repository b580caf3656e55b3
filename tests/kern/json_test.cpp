#include "kern/json.hpp"

#include <gtest/gtest.h>

using namespace zindra::kern;

TEST(Json, KeepsNumberKindsAndDuplicateKeys) {
    auto w = json_lees(R"({"a":1,"b":1.0,"c":18446744073709551615,"a":-9223372036854775808,"d":1e2})");
    ASSERT_TRUE(w.has_value());
    const auto& o = w->als_object();
    ASSERT_EQ(o.size(), 5u);
    EXPECT_TRUE(o[0].second.is_int());
    EXPECT_EQ(o[1].second.soort(), Json::Soort::Float);
    EXPECT_EQ(o[2].second.soort(), Json::Soort::Uint);
    EXPECT_EQ(o[3].first, "a");
    EXPECT_EQ(o[3].second.als_int(), INT64_MIN);
    EXPECT_EQ(o[4].second.soort(), Json::Soort::Float);
    EXPECT_EQ(w->zoek("a")->als_int(), 1);  // first member wins for lookup
}

TEST(Json, RefusesTrailingTextButNotWhitespace) {
    EXPECT_TRUE(json_lees("{\"a\":[]}\n\t \r\n").has_value());
    auto f = json_lees("{\"a\":1}\n x");
    ASSERT_FALSE(f.has_value());
    EXPECT_EQ(f.error().regel, 2u);
    EXPECT_FALSE(json_lees("").has_value());
    EXPECT_FALSE(json_lees("{\"a\":1,}").has_value());
}

TEST(Json, ErrorNeverQuotesTheInput) {
    auto f = json_lees("{\"geheim\": deadbeefcafe}");
    ASSERT_FALSE(f.has_value());
    EXPECT_EQ(f.error().tekst.find("deadbeef"), std::string::npos);
    EXPECT_EQ(f.error().regel, 1u);
    EXPECT_GT(f.error().kolom, 1u);
}

TEST(Json, DepthLimitRefusesInsteadOfCrashing) {
    std::string diep(100000, '[');
    auto f = json_lees(diep);
    ASSERT_FALSE(f.has_value());
    std::string net = std::string(100, '[') + std::string(100, ']');
    EXPECT_TRUE(json_lees(net).has_value());
}

TEST(Json, WritesCompactAndRoundTrips) {
    const char* teksten[] = {
        R"({"b":1,"a":[true,false,null],"c":{"x":-5,"y":"t\"\\\n\u0001é"}})",
        R"([1.0,0.5,-0.0,1e+100,18446744073709551615,-9223372036854775808])",
    };
    for (const char* t : teksten) {
        auto w = json_lees(t);
        ASSERT_TRUE(w.has_value()) << t;
        auto uit = json_schrijf(*w);
        auto terug = json_lees(uit);
        ASSERT_TRUE(terug.has_value()) << uit;
        EXPECT_EQ(*terug, *w) << uit;
        EXPECT_EQ(json_schrijf(*terug), uit);
    }
    EXPECT_EQ(json_schrijf(*json_lees(R"({"b":1,"a":2})")), R"({"b":1,"a":2})");
    EXPECT_EQ(json_schrijf(Json(1.0)), "1.0");
}

TEST(Json, InvalidUtf8IsRepairedWhenWriting) {
    std::string kapot = "ab\xC3";  // a name cut in the middle of "é"
    std::string uit = json_schrijf(Json(kapot));
    EXPECT_EQ(uit, "\"ab\xEF\xBF\xBD\"");
    EXPECT_TRUE(json_lees(uit).has_value());
    EXPECT_EQ(herstel_utf8("\xFF" "a\xED\xA0\x80"), "\xEF\xBF\xBD" "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(knip_utf8("aé", 2), "a");
    EXPECT_EQ(knip_utf8("aé", 3), "aé");
}
