// The signed address of the lock page. The guard signs what was locked and
// where to go back to; the lock-page server trusts those values only when the
// signature matches, so another website cannot make up a return address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kern/site_oordeel.hpp"

namespace zindra::app::slot {

// Percent-encoding of every byte outside A-Z a-z 0-9 - . _ ~ (upper-case hex).
std::string codeer_url(std::string_view tekst);

// The first 8 bytes of HMAC-SHA256(sleutel, soort 0x00 naam 0x00 terug) as 16
// lower-case hex digits.
std::string onderteken(std::string_view sleutel, std::string_view soort, std::string_view naam,
                       std::string_view terug);

// Compares a received signature with the right one without stopping at the
// first difference. A field holding a NUL byte is never vouched for.
bool handtekening_klopt(std::string_view sleutel, std::string_view soort, std::string_view naam,
                        std::string_view terug, std::string_view h);

// Equal texts, compared without stopping at the first difference (tokens and
// signatures).
bool gelijk_in_vaste_tijd(std::string_view a, std::string_view b);

// "http://127.0.0.1:{poort}/slot?soort=..&naam=..[&terug=..]&h=..". The name
// is cut to 120 characters; a return address longer than 2000 bytes is left
// out (and signed as empty).
std::string slotpagina_adres(std::string_view sleutel, std::uint16_t poort, const kern::SiteOordeel& oordeel);

}  // namespace zindra::app::slot
