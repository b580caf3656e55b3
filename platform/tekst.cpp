/*
 * Compares, trims, lower-cases and converts text, with ICU for what goes beyond ASCII. Trimming
 * gives a view into the caller's text, while the conversions return new strings. Full lower-casing
 * falls back on the ASCII folding when ICU fails, so it still gives a usable text.
 */
#include "platform/tekst.hpp"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include "kern/ascii.hpp"
#include "kern/json.hpp"

namespace zindra::platform {

using kern::ascii_klein;

std::string klein_ascii(std::string_view s) {
    std::string uit(s);
    for (char& c : uit) c = ascii_klein(c);
    return uit;
}

bool gelijk_ascii(std::string_view a, std::string_view b) { return kern::gelijk_zonder_hoofdletters(a, b); }

bool begint_ascii(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && gelijk_ascii(s.substr(0, prefix.size()), prefix);
}

std::string_view trim_wit(std::string_view s) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    auto n = static_cast<std::int32_t>(s.size());
    std::int32_t begin = 0;
    while (begin < n) {
        std::int32_t i = begin;
        UChar32 c;
        // U8_NEXT moves i past one character and makes c negative for a malformed one. Since begin
        // follows only after the test, the character that stops the loop stays in the result.
        U8_NEXT(p, i, n, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        begin = i;
    }
    std::int32_t eind = n;
    while (eind > begin) {
        std::int32_t i = eind;
        UChar32 c;
        // Going back stops at begin, so a text of nothing but white space gives an empty view.
        U8_PREV(p, begin, i, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        eind = i;
    }
    return s.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(eind - begin));
}

std::string klein_unicode(std::string_view s) {
    std::string heel = kern::herstel_utf8(s);
    UErrorCode fout = U_ZERO_ERROR;
    UCaseMap* kaart = ucasemap_open("", 0, &fout);
    if (U_FAILURE(fout)) return klein_ascii(heel);
    // Lower-casing can lengthen text: U+023A takes two bytes, its small letter three. Ten of them
    // are 20 bytes, the buffer has 28 and 30 are needed, so the second attempt does the work.
    std::string uit(heel.size() + 8, '\0');
    for (int poging = 0; poging < 2; ++poging) {
        // ICU does nothing when the code it is handed already holds a failure, so the overflow of
        // the first attempt must be cleared.
        fout = U_ZERO_ERROR;
        auto n = ucasemap_utf8ToLower(kaart, uit.data(), static_cast<std::int32_t>(uit.size()), heel.data(),
                                      static_cast<std::int32_t>(heel.size()), &fout);
        if (fout == U_BUFFER_OVERFLOW_ERROR) {
            // On overflow n is the full length needed, so the next attempt fits.
            uit.assign(static_cast<std::size_t>(n), '\0');
            continue;
        }
        if (U_FAILURE(fout)) break;
        uit.resize(static_cast<std::size_t>(n));
        ucasemap_close(kaart);
        return uit;
    }
    ucasemap_close(kaart);
    return klein_ascii(heel);
}

std::string utf8_uit_utf16(std::u16string_view u) {
    // At most three bytes per UTF-16 unit: a pair's four bytes come from two units.
    std::string uit(u.size() * 3, '\0');
    std::int32_t lengte = 0;
    UErrorCode fout = U_ZERO_ERROR;
    u_strToUTF8WithSub(uit.data(), static_cast<std::int32_t>(uit.size()), &lengte, u.data(),
                       static_cast<std::int32_t>(u.size()), 0xFFFD, nullptr, &fout);
    if (U_FAILURE(fout)) return {};
    // The buffer was sized for the worst case; cut it to the bytes written.
    uit.resize(static_cast<std::size_t>(lengte));
    return uit;
}

}  // namespace zindra::platform
