#include "kern/adres.hpp"

#include <gtest/gtest.h>

#include <set>

#include "kern/catalogus.hpp"

using namespace zindra::kern;

TEST(Adres, AddressesAreNormalisedAndAnythingButWebAddressesRefused) {
    struct Geval {
        const char* invoer;
        const char* host;  // nullptr: refused
        const char* pad;
    } gevallen[] = {
        {"HTTPS://user:geheim@WWW.Example.COM.:8443//a//b/?q=1#frag", "example.com", "/a/b/"},
        {"example.com", "example.com", "/"},
        {"  \t example.com/x \n", "example.com", "/x"},
        {"\xC2\xA0" "example.com" "\xE3\x80\x80", "example.com", "/"},  // no-break and ideographic space
        {"example.com:8080", "example.com", "/"},
        {"example.com:8080/p", "example.com", "/p"},
        {"localhost:8080", nullptr, nullptr},       // dotless name with a port
        {"example.com:", nullptr, nullptr},
        {"example.com:80x", nullptr, nullptr},
        {"http://localhost/", nullptr, nullptr},
        {"ftp://example.com/", nullptr, nullptr},
        {"file:///etc/passwd", nullptr, nullptr},
        {"javascript:alert(1)", nullptr, nullptr},
        {"javascript://example.com/%0aalert(1)", nullptr, nullptr},
        {"data:text/html,<b>x</b>", nullptr, nullptr},
        {"about:blank", nullptr, nullptr},
        {"http://[::1]:8080/", nullptr, nullptr},  // IPv6 literals are no named host
        {"[2001:db8::1]", nullptr, nullptr},
        {"www.", nullptr, nullptr},
        {"http://www./", nullptr, nullptr},
        {".example.com", nullptr, nullptr},
        {"ex_ample.com", nullptr, nullptr},
        {"exa mple.com", nullptr, nullptr},
        {"example.com/a\xE2\x80\xA8" "b", nullptr, nullptr},  // line separator inside
        {"", nullptr, nullptr},
        {" \xE2\x80\x83 ", nullptr, nullptr},
        {"https://", nullptr, nullptr},
        {"http://user@host.nl@example.org/x", "example.org", "/x"},  // last "@" ends the user information
        {"http://example.com?x=/y", "example.com", "/"},
        {"http://example.com#/y", "example.com", "/"},
        {"http://ex.com/%41%7e%2F%2f%zz%4", "ex.com", "/A~%2F%2f%zz%4"},
        {"http://ex.com/CaSe", "ex.com", "/CaSe"},
        {"http://www.www.ex.com/", "www.ex.com", "/"},
        {"http://bücher.de/", "bücher.de", "/"},
        {"1.2.3.4:80", "1.2.3.4", "/"},
        {"odd+scheme.x://ex.com", nullptr, nullptr},
        {"a b://ex.com", nullptr, nullptr},
        {"ex.com/x://y", "ex.com", "/x:/y"},  // "://" after a "/" is no scheme
    };
    for (const auto& g : gevallen) {
        auto a = normaliseer_adres(g.invoer);
        if (!g.host) {
            EXPECT_FALSE(a) << g.invoer << " gave " << (a ? a->host + a->pad : "");
            continue;
        }
        ASSERT_TRUE(a) << g.invoer;
        EXPECT_EQ(a->host, g.host) << g.invoer;
        EXPECT_EQ(a->pad, g.pad) << g.invoer;
    }
}

TEST(Adres, ARuleFromInputDropsSchemeWwwAndTrailingSlashes) {
    EXPECT_EQ(site_uit_invoer("News.Example.COM/News/"), "news.example.com/News");
    EXPECT_EQ(site_uit_invoer("https://www.reddit.com///"), "reddit.com");
    EXPECT_EQ(site_uit_invoer("youtube.com/shorts//"), "youtube.com/shorts");
    EXPECT_EQ(site_uit_invoer("about:blank"), std::nullopt);
}

TEST(Adres, ARuleMatchesItsDomainSubdomainsAndPathPrefix) {
    struct Geval {
        const char* regel;
        const char* host;
        const char* pad;
        bool past;
    } gevallen[] = {
        {"youtube.com/shorts", "m.youtube.com", "/shorts/abc", true},
        {"youtube.com/shorts", "youtube.com", "/shorts", true},
        {"youtube.com/shorts", "youtube.com", "/Shorts", true},
        {"youtube.com/shorts", "youtube.com", "/shortsx", false},
        {"youtube.com/shorts", "youtube.com", "/watch", false},
        {"youtube.com/shorts/", "youtube.com", "/shorts/x", true},
        {"youtube.com/", "youtube.com", "/anything", true},
        {"youtube.com", "notyoutube.com", "/", false},
        {"youtube.com", "youtube.com.evil.net", "/", false},
        {"youtube.com", "a.b.youtube.com", "/", true},
        {"YouTube.com", "youtube.com", "/", false},  // domains compare as bytes
        {"", "example.com", "/", false},
    };
    for (const auto& g : gevallen)
        EXPECT_EQ(regel_past(g.regel, Adres{g.host, g.pad}), g.past) << g.regel << " ~ " << g.host << g.pad;
}

TEST(Catalogus, CatalogueHasItsGroupsAndOnlyUniqueNormalRules) {
    const auto& c = site_catalogus();
    ASSERT_EQ(c.size(), 46u);
    std::size_t per_groep[5]{};
    std::set<std::string_view> regels;
    for (const auto& s : c) {
        ++per_groep[static_cast<int>(s.groep)];
        for (auto r : s.domeinen) {
            EXPECT_TRUE(regels.insert(r).second) << r;
            EXPECT_EQ(site_uit_invoer(r), std::string(r)) << "not a normal rule: " << r;
        }
    }
    EXPECT_EQ(per_groep[0], 14u);
    EXPECT_EQ(per_groep[1], 11u);
    EXPECT_EQ(per_groep[2], 7u);
    EXPECT_EQ(per_groep[3], 8u);
    EXPECT_EQ(per_groep[4], 6u);
    EXPECT_EQ(c[2].domeinen.size(), 2u);
    EXPECT_EQ(c[33].domeinen.size(), 3u);

    EXPECT_EQ(site_naam("youtube.com/shorts"), "YouTube Shorts");
    EXPECT_EQ(site_naam("twitter.com"), "X");
    EXPECT_EQ(site_naam("YouTube.com"), "YouTube.com");
    EXPECT_EQ(site_naam("voorbeeld.nl/x"), "voorbeeld.nl/x");

    auto j = json_schrijf(catalogus_json());
    EXPECT_TRUE(j.starts_with(R"([{"naam":"Instagram","domeinen":["instagram.com"],"groep":"sociaal"},)")) << j;
}
