/*
 * Formats numbers for text, padding digits and choosing between singular and plural minutes.
 */
#include "kern/vul.hpp"

namespace zindra::kern {

std::string met_nullen(std::int64_t n, int breedte) {
    std::string cijfers = std::to_string(n);
    bool negatief = n < 0;
    std::size_t lengte = cijfers.size() - (negatief ? 1 : 0);
    // The sign does not count toward the width: -5 at width 2 gives "-05".
    if (lengte < static_cast<std::size_t>(breedte))
        cijfers.insert(negatief ? 1 : 0, static_cast<std::size_t>(breedte) - lengte, '0');
    return cijfers;
}

std::string minuten_tekst(std::int64_t n) { return vul(n == 1 ? "{} minuut" : "{} minuten", n); }

}  // namespace zindra::kern
