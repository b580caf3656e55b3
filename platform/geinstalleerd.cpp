/*
 * Cleans display names and looks up installed copies of known browsers. The lookup goes through
 * the browser service, then drops repeats with the caller's list of ids, and last asks the desktop
 * whether the browser runs.
 */
#include "platform/geinstalleerd.hpp"

#include <algorithm>

#include <unicode/utf8.h>

#include "platform/tekst.hpp"

namespace zindra::platform {

namespace {

bool onzichtbaar(UChar32 c) {
    return (c <= 0x1F) || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0xFEFF;
}

}  // namespace

std::optional<std::string> schone_naam(std::string_view tekst) {
    std::string uit;
    const auto* p = reinterpret_cast<const std::uint8_t*>(tekst.data());
    auto n = static_cast<std::int32_t>(tekst.size());
    for (std::int32_t i = 0; i < n;) {
        std::int32_t begin = i;
        UChar32 c;
        // Moves i past one character; c is negative for malformed bytes, which are kept as they
        // are.
        U8_NEXT(p, i, n, c);
        if (c >= 0 && onzichtbaar(c)) continue;
        uit.append(tekst.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(i - begin)));
    }
    // Trimmed last, because a dropped character at the edge may have stood outside a space.
    auto schoon = trim_wit(uit);
    if (schoon.empty()) return std::nullopt;
    return std::string(schoon);
}

std::optional<GeinstalleerdeBrowser> vind_app(Platform& p, std::vector<std::string>& gezien, const BekendeBrowser& rij) {
    auto g = p.browsers.installatie(rij);
    if (!g) return std::nullopt;
    auto klein = klein_ascii(g->id);
    // Two rows that lead to the same installed id give one result: the first row wins.
    if (std::ranges::find(gezien, klein) != gezien.end()) return std::nullopt;
    gezien.push_back(std::move(klein));
    g->actief = !p.werkruimte.met_app_id(rij.id).empty();
    return g;
}

}  // namespace zindra::platform
