#include "kern/procent.hpp"

#include <gtest/gtest.h>

using namespace zindra::kern;

namespace {

bool zichtbaar(unsigned char b) { return b >= 0x20 && b != 0x7F; }

}  // namespace

TEST(Procent, DecodesOnlyWholeEscapesAndKeepsEachCallersRule) {
    using namespace std::string_literals;
    struct Geval {
        std::string in;
        Procentregels regels;
        std::string uit;
    };
    const Geval gevallen[] = {
        {"a%4ab%4Ac", {}, "aJbJc"},  // either case
        {"%", {}, "%"},
        {"%4", {}, "%4"},
        {"x%4", {}, "x%4"},          // cut off at the end
        {"%zz%4z%z4", {}, "%zz%4z%z4"},
        {"%%41", {}, "%A"},          // the first '%' is no escape, the second is
        {"%2541", {}, "%41"},        // decoded once, never twice
        {"%00", {}, "\0"s},
        {"%00", {.neem = zichtbaar}, "%00"},
        {"%7f%20", {.neem = zichtbaar}, "%7f "},
        {"a+b", {}, "a+b"},
        {"a+b%2B", {.plus_is_spatie = true}, "a b+"},
        {"%C3%A9%ff", {}, "\xC3\xA9\xFF"},  // bytes: UTF-8 is the caller's rule
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.in);
        EXPECT_EQ(procent_decodeer(g.in, g.regels), g.uit);
    }
}
