/*
 * Checks how a release list in JSON is read for one platform, and how version numbers compare.
 * `lijst` builds a list around a given version and platform object, `lees_uitgave` picks the named
 * platform's package or refuses the whole list, and `vergelijk_versies` orders two versions or
 * gives nothing.
 */
#include "app/bijwerken/uitgave.hpp"

#include <gtest/gtest.h>

using namespace zindra::app;
using namespace zindra::app::bijwerken;

namespace {

// `platformen` goes in as raw JSON, so a case can pass a malformed or doubled entry.
std::string lijst(const std::string& versie, const std::string& platformen) {
    return R"({"versie":")" + versie + R"(","notities":"  Sneller.  ","datum":"2026-12-01T10:00:00Z","platformen":)" +
           platformen + "}";
}

}  // namespace

TEST(Uitgave, ReadsThisPlatformsPackage) {
    auto u = lees_uitgave(lijst("1.2.0", R"({"linux-x86_64":{"adres":"https://a.example/download/z.tar.gz","handtekening":"abc"},
                                             "linux-aarch64":{"adres":"https://a.example/download/y.tar.gz","handtekening":"def"}})"),
                          "linux-aarch64");
    ASSERT_TRUE(u) << u.error();
    // The notes come back with their outer spaces.
    EXPECT_EQ(*u, (Uitgave{"1.2.0", "  Sneller.  ", "2026-12-01T10:00:00Z", "https://a.example/download/y.tar.gz", "def"}));
}

TEST(Uitgave, RefusesWhatCannotBeTrusted) {
    const std::string pakket = R"({"p":{"adres":"https://a.example/z","handtekening":"h"}})";
    const std::string gevallen[] = {
        "",
        "[]",
        lijst("1.2", R"({"q":{"adres":"https://a.example/z","handtekening":"h"}})"),  // no package for p
        lijst("een", pakket),                                                        // version unreadable
        lijst("1.2.0", R"({"p":{"adres":"file:///etc/passwd","handtekening":"h"}})"),
        lijst("1.2.0", R"({"p":{"adres":"https://a.example/z"}})"),
        lijst("1.2.0", R"({"p":"https://a.example/z"})"),
        lijst("1.2.0", R"({"p":{"adres":"https://a.example/z","handtekening":"h"},"p":{"adres":"https://b.example/z","handtekening":"h"}})"),
        R"({"versie":"1.2.0","versie":"9.0.0","notities":"","datum":"","platformen":)" + pakket + "}",
        R"({"versie":"1.2.0","notities":3,"datum":"","platformen":)" + pakket + "}",
    };
    for (const auto& g : gevallen) EXPECT_FALSE(lees_uitgave(g, "p")) << g;
    // The counterpart to the refused "1.2" list above: with a package for "p" the two-part version
    // is accepted, so there the missing platform was the reason.
    EXPECT_TRUE(lees_uitgave(lijst("1.2", pakket), "p"));
}

TEST(Uitgave, VersionsCompareAsNumbers) {
    using std::strong_ordering;
    struct Geval {
        const char *a, *b;
        // Empty when either version cannot be read.
        std::optional<strong_ordering> uit;
    };
    // 1.10.0 beats 1.9.9 because 10 > 9 as numbers, and a missing part counts as zero, so 1.2
    // equals 1.2.0. The twenty-digit part is too large for 64 bits and gives no order.
    const Geval gevallen[] = {
        {"1.10.0", "1.9.9", strong_ordering::greater}, {"1.2", "1.2.0", strong_ordering::equal},
        {"2", "10", strong_ordering::less},             {"1.0.0.1", "1.0.0", strong_ordering::greater},
        {"1.0.0", "1.0.0", strong_ordering::equal},     {"1.0.0-beta", "1.0.0", std::nullopt},
        {"1..0", "1.0.0", std::nullopt},                {"", "1.0.0", std::nullopt},
        {"v1.0.0", "1.0.0", std::nullopt},              {"99999999999999999999.0", "1.0", std::nullopt},
    };
    for (const auto& g : gevallen) EXPECT_EQ(vergelijk_versies(g.a, g.b), g.uit) << g.a << " " << g.b;
}
