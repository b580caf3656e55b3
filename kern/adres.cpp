/*
 * Turns typed text into a lower-case host with a cleaned path, and tests such an address against
 * site rules. normaliseer_adres does the parsing and refuses with nullopt; site_uit_invoer
 * shortens its result to a rule, and regel_past compares a rule with it. Hosts are compared byte
 * for byte there, so both sides must already have a lower-case domain. The functions share no
 * state.
 */
#include "kern/adres.hpp"

#include <cstdint>

#include "kern/ascii.hpp"
#include "kern/procent.hpp"

namespace zindra::kern {

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_cijfer(char c) { return c >= '0' && c <= '9'; }

bool is_witruimte(char32_t c) {
    switch (c) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
        case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
        case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// Decodes one UTF-8 character at `i`; an invalid sequence yields the lone byte
// as a value no white-space check accepts, so such bytes are never trimmed.
char32_t lees_teken(std::string_view s, std::size_t i, std::size_t& lengte) {
    auto b = static_cast<unsigned char>(s[i]);
    lengte = 1;
    if (b < 0x80) return b;
    // The lead byte sets the length: 0xC2 gives 2, 0xE2 gives 3, and a stray continuation byte
    // such as 0xA0 gives 0 and is refused.
    std::size_t n = (b >= 0xF0 && b < 0xF8) ? 4 : (b >= 0xE0) ? 3 : (b >= 0xC0) ? 2 : 0;
    if (n == 0 || b >= 0xF8 || i + n > s.size()) return 0xFFFFFFFF;
    // The mask keeps the lead byte's payload: for n = 2 it is 0x1F, so 0xC2 0xA0 becomes (0x02 <<
    // 6) | 0x20 = 0xA0.
    char32_t c = b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        auto v = static_cast<unsigned char>(s[i + k]);
        if ((v & 0xC0) != 0x80) return 0xFFFFFFFF;
        c = (c << 6) | (v & 0x3F);
    }
    // Overlong forms are invalid: a space must not hide as two bytes.
    if ((n == 2 && c < 0x80) || (n == 3 && c < 0x800) || (n == 4 && c < 0x10000)) return 0xFFFFFFFF;
    // Set only on success: after an invalid sequence callers advance one byte, so their loops
    // always progress.
    lengte = n;
    return c;
}

std::string_view trim_witruimte(std::string_view s) {
    // Leading.
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t n;
        if (!is_witruimte(lees_teken(s, begin, n))) break;
        begin += n;
    }
    s.remove_prefix(begin);
    // Trailing: walk forward, remembering where the last non-space ended.
    std::size_t eind = 0;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n;
        bool wit = is_witruimte(lees_teken(s, i, n));
        i += n;
        if (!wit) eind = i;
    }
    return s.substr(0, eind);
}

bool bevat_witruimte(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n;
        if (is_witruimte(lees_teken(s, i, n))) return true;
        i += n;
    }
    return false;
}

bool is_onbeschermd(unsigned char b) {
    char c = static_cast<char>(b);
    return is_ascii_letter(c) || is_ascii_cijfer(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Escapes of unreserved characters are decoded, others stay as written; runs
// of '/' become one ("%2F" is never a separator).
std::string normaliseer_pad(std::string_view ruw) {
    // The initial slash serves an empty path and absorbs the input's own: "//%61//b" becomes
    // "/a/b".
    std::string pad = "/";
    for (char c : procent_decodeer(ruw, {.neem = is_onbeschermd})) {
        if (c == '/' && pad.back() == '/') continue;
        pad += c;
    }
    return pad;
}

}  // namespace

std::optional<Adres> normaliseer_adres(std::string_view tekst) {
    auto s = trim_witruimte(tekst);
    if (s.empty() || bevat_witruimte(s)) return std::nullopt;

    bool met_schema = false;
    if (auto p = s.find("://"); p != std::string_view::npos && p > 0) {
        auto schema = s.substr(0, p);
        bool schema_tekens = true;
        for (char c : schema)
            if (!is_ascii_letter(c) && !is_ascii_cijfer(c) && c != '+' && c != '-' && c != '.') schema_tekens = false;
        if (schema_tekens) {
            if (!gelijk_zonder_hoofdletters(schema, "http") && !gelijk_zonder_hoofdletters(schema, "https"))
                return std::nullopt;
            s.remove_prefix(p + 3);
            met_schema = true;
        }
    }

    auto autoriteit_eind = s.find_first_of("/?#");
    auto autoriteit = s.substr(0, autoriteit_eind);

    // Without a scheme a colon can only be a port; this refuses "about:blank",
    // "javascript:..." and "data:..." as well as dotless names with a port.
    if (!met_schema) {
        if (auto dp = autoriteit.rfind(':'); dp != std::string_view::npos) {
            auto voor = autoriteit.substr(0, dp);
            auto na = autoriteit.substr(dp + 1);
            if (voor.find('.') == std::string_view::npos || na.empty()) return std::nullopt;
            for (char c : na)
                if (!is_ascii_cijfer(c)) return std::nullopt;
        }
    }

    auto host_deel = autoriteit;
    if (auto at = host_deel.rfind('@'); at != std::string_view::npos) host_deel.remove_prefix(at + 1);
    if (auto dp = host_deel.find(':'); dp != std::string_view::npos) host_deel = host_deel.substr(0, dp);
    while (!host_deel.empty() && host_deel.back() == '.') host_deel.remove_suffix(1);

    std::string host;
    host.reserve(host_deel.size());
    for (char c : host_deel) host += ascii_klein(c);
    if (host.starts_with("www.")) {
        host.erase(0, 4);
        if (host.empty()) return std::nullopt;
    }
    if (host.empty() || host.front() == '.' || host.find('.') == std::string::npos) return std::nullopt;
    for (char c : host) {
        // Bytes beyond ASCII pass unchanged, so such names are neither lower-cased nor converted.
        bool niet_ascii = static_cast<unsigned char>(c) >= 0x80;
        if (!niet_ascii && !is_ascii_letter(c) && !is_ascii_cijfer(c) && c != '-' && c != '.') return std::nullopt;
    }

    // The delimiter stays in the rest, so "a.com?q=1" yields an empty path, stored as "/".
    std::string_view rest = autoriteit_eind == std::string_view::npos ? std::string_view{} : s.substr(autoriteit_eind);
    auto pad = rest.substr(0, rest.find_first_of("?#"));
    return Adres{std::move(host), normaliseer_pad(pad)};
}

std::optional<std::string> site_uit_invoer(std::string_view invoer) {
    auto adres = normaliseer_adres(invoer);
    if (!adres) return std::nullopt;
    std::string_view pad = adres->pad;
    while (!pad.empty() && pad.back() == '/') pad.remove_suffix(1);
    return adres->host + std::string(pad);
}

bool regel_past(std::string_view regel, const Adres& adres) {
    auto streep = regel.find('/');
    auto domein = regel.substr(0, streep);
    auto regel_pad = streep == std::string_view::npos ? std::string_view{} : regel.substr(streep);

    const std::string& host = adres.host;
    // For the rule "a.com", "m.a.com" has a dot at index 7 - 5 - 1 = 1 and matches; "ba.com" has
    // 'b' at index 0 and does not. The size test comes first to keep that index from wrapping.
    bool domein_past = host == domein ||
                       (host.size() > domein.size() && host.ends_with(domein) &&
                        host[host.size() - domein.size() - 1] == '.');
    if (!domein_past) return false;

    while (!regel_pad.empty() && regel_pad.back() == '/') regel_pad.remove_suffix(1);
    // A rule without a path covers the whole domain.
    if (regel_pad.empty()) return true;

    std::string_view pad = adres.pad;
    if (pad.size() < regel_pad.size() || !gelijk_zonder_hoofdletters(pad.substr(0, regel_pad.size()), regel_pad))
        return false;
    // "/new" matches "/new" and "/new/x" but not "/news"; equal sizes are settled first, so the
    // index stays in range.
    return pad.size() == regel_pad.size() || pad[regel_pad.size()] == '/';
}

std::string_view knip_witruimte(std::string_view s) { return trim_witruimte(s); }

}  // namespace zindra::kern
