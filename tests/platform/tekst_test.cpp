/*
 * Runs a table of UTF-16 inputs through utf8_uit_utf16 and compares the UTF-8 bytes, covering
 * whole pairs, an embedded zero and surrogates without a partner.
 */
#include "platform/tekst.hpp"

#include <gtest/gtest.h>

using namespace zindra::platform;

TEST(Tekst, Utf16BecomesUtf8AndAnUnpairedSurrogateAReplacementCharacter) {
    using namespace std::string_literals;
    const std::string vervanging = "\xEF\xBF\xBD";
    struct Geval {
        std::u16string in;
        std::string uit;
    };
    // In the last row the first 0xD83D is replaced alone, while the second pairs with 0xDE00:
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The s suffix keeps the embedded zero within the
    // string's length.
    const Geval gevallen[] = {
        {u"", ""},
        {u"https://a.nl/", "https://a.nl/"},
        {u"\u00e9\u20ac", "\xC3\xA9\xE2\x82\xAC"},
        {u"a\U0001F600b", "a\xF0\x9F\x98\x80" "b"},
        {u"a\0b"s, "a\0b"s},
        {{u'a', char16_t(0xD83D)}, "a" + vervanging},                           // high at the end
        {{char16_t(0xDE00), u'a'}, vervanging + "a"},                           // low alone
        {{char16_t(0xD83D), u'a'}, vervanging + "a"},                           // high before a non-surrogate
        {{char16_t(0xDE00), char16_t(0xD83D)}, vervanging + vervanging},        // the pair reversed
        {{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}, vervanging + "\xF0\x9F\x98\x80"},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(testing::PrintToString(g.uit));
        EXPECT_EQ(utf8_uit_utf16(g.in), g.uit);
    }
}
