/*
 * Puts shared checks in front of the desktop's browser service: reading and redirecting a tab both
 * turn away an application that is no browser, and a redirect first has its addresses vetted. The
 * address helpers work on text alone and keep no state; they unwrap what an address field shows to
 * the plain web address, or compare two addresses loosely.
 */
#include "platform/browser.hpp"

#include <optional>

#include "kern/json.hpp"
#include "kern/procent.hpp"
#include "platform/tekst.hpp"

namespace zindra::platform {

namespace {

// The fragment goes first, so that a slash before it becomes the last character: "page/#top" and
// "page" both end as "page". At most one slash goes.
std::string_view tot_fragment(std::string_view s) {
    auto h = s.find('#');
    if (h != std::string_view::npos) s = s.substr(0, h);
    if (s.ends_with('/')) s.remove_suffix(1);
    return s;
}

}  // namespace

AdresUitslag lees_adres(Platform& p, const LopendeApp& app) {
    if (app.soort == BrowserSoort::Geen) return {AdresUitslag::Onleesbaar, {}};
    return p.browsers.lees(app);
}

bool is_webadres(std::string_view t) {
    // The strict size comparison refuses a bare scheme with nothing behind it.
    for (std::string_view prefix : {std::string_view("http://"), std::string_view("https://")})
        if (t.size() > prefix.size() && begint_ascii(t, prefix)) return true;
    return false;
}

std::optional<std::string> schoon_adres(std::string_view tekst) {
    std::string_view t = trim_wit(tekst);
    while (t.size() >= 12 && begint_ascii(t, "view-source:")) t.remove_prefix(12);
    if (is_webadres(t)) return std::string(t);
    if (begint_ascii(t, "blob:")) {
        auto rest = t.substr(5);
        if (is_webadres(rest)) return std::string(rest);
        return std::nullopt;
    }
    if (begint_ascii(t, "about:reader?")) {
        auto rest = t.substr(13);
        // Parameters are split on the raw text and the value is decoded afterwards, so an
        // ampersand escaped within the address does not cut it short. The first "url=" decides,
        // even when its value is no web address.
        for (;;) {
            auto amp = rest.find('&');
            auto stuk = rest.substr(0, amp);
            if (stuk.starts_with("url=")) {
                auto adres = kern::herstel_utf8(kern::procent_decodeer(stuk.substr(4)));
                if (is_webadres(adres)) return adres;
                return std::nullopt;
            }
            if (amp == std::string_view::npos) return std::nullopt;
            rest.remove_prefix(amp + 1);
        }
    }
    return std::nullopt;
}

bool zelfde_adres(std::string_view a, std::string_view b) { return a == b || tot_fragment(a) == tot_fragment(b); }

namespace {

std::optional<std::string> adresfout(std::string_view adres) {
    if (!begint_ascii(adres, "http://") && !begint_ascii(adres, "https://")) return "alleen http- en https-adressen";
    // Code points below U+0020 and U+007F-U+009F; C1 controls are two bytes in UTF-8.
    for (std::size_t i = 0; i < adres.size(); ++i) {
        auto b = static_cast<unsigned char>(adres[i]);
        bool c1 = b == 0xC2 && i + 1 < adres.size() && static_cast<unsigned char>(adres[i + 1]) >= 0x80 &&
                  static_cast<unsigned char>(adres[i + 1]) <= 0x9F;
        if (b < 0x20 || b == 0x7F || c1) return "het adres bevat stuurtekens";
    }
    return std::nullopt;
}

}  // namespace

std::expected<void, std::string> verleg_tabblad(Platform& p, const LopendeApp& app, std::string_view adres,
                                                std::string_view kort) {
    if (auto f = adresfout(adres)) return std::unexpected(std::move(*f));
    // An empty kort means no shorter way was given, so it is not judged as an address.
    if (!kort.empty())
        if (auto f = adresfout(kort)) return std::unexpected(std::move(*f));
    if (app.soort == BrowserSoort::Geen) return std::unexpected("dit is geen browser");
    return p.browsers.verleg(app, adres, kort);
}

}  // namespace zindra::platform
