#include "platform/browser.hpp"

#include "kern/json.hpp"
#include "kern/procent.hpp"
#include "platform/gecko.hpp"
#include "platform/tabdienst.hpp"
#include "platform/tekst.hpp"
#include "platform/woordenboek.hpp"

namespace zindra::platform {

namespace {

std::string_view tot_fragment(std::string_view s) {
    auto h = s.find('#');
    if (h != std::string_view::npos) s = s.substr(0, h);
    if (s.ends_with('/')) s.remove_suffix(1);
    return s;
}

std::expected<void, std::string> verleg_per_event(Platform& p, const LopendeApp& app, std::string_view adres) {
    auto termen = zoek_codes(p, app.id, app.soort, true, app.pid);
    if (termen.soort != WoordenboekUitslag::Termen) return std::unexpected("Zindra kan deze browser niet aansturen");
    if (app.pid < 0) return std::unexpected("ongeldig proces");
    if (!vind_lopende_app(p.werkruimte, app)) return std::unexpected("de browser draait niet meer");
    auto e = maak_event(app.pid, code("setd"), termen.termen);
    if (e) e->data = std::string(adres);
    auto r = stuur_event(p, e, false);
    if (r) {
        onthoud_antwoord(p, app, AntwoordWijziging::Ja);
        return {};
    }
    const auto& f = r.error();
    if (f.code == fout_geweigerd || f.code == fout_nooit_gevraagd) {
        onthoud_antwoord(p, app, AntwoordWijziging::Nee);
        return std::unexpected("geen toestemming om deze browser aan te sturen");
    }
    if (f.soort == EventFout::Afgewezen) {
        onthoud_antwoord(p, app, AntwoordWijziging::Ja);
        return std::unexpected("de browser nam het adres niet aan (fout " + std::to_string(f.code) + ")");
    }
    if (f.code == fout_geen_proces || f.code == fout_verbinding_weg) {
        onthoud_antwoord(p, app, AntwoordWijziging::Vergeet);
        return std::unexpected("de browser draait niet meer");
    }
    return std::unexpected("de browser antwoordde niet (fout " + std::to_string(f.code) + ")");
}

}  // namespace

AdresUitslag lees_adres(Platform& p, const LopendeApp& app) {
    if (p.tabs && app.soort != BrowserSoort::Geen) return lees_per_tabdienst(p, app);
    switch (app.soort) {
        case BrowserSoort::Chromium:
        case BrowserSoort::Safari: return lees_adres_per_event(p, app);
        case BrowserSoort::Firefox: return lees_gecko(p, app);
        case BrowserSoort::Geen: break;
    }
    return {AdresUitslag::Onleesbaar, {}};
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

std::expected<void, std::string> verleg_tabblad(Platform& p, const LopendeApp& app, std::string_view adres) {
    if (!begint_ascii(adres, "http://") && !begint_ascii(adres, "https://"))
        return std::unexpected("alleen http- en https-adressen");
    // Code points below U+0020 and U+007F-U+009F; C1 controls are two bytes in UTF-8.
    for (std::size_t i = 0; i < adres.size(); ++i) {
        auto b = static_cast<unsigned char>(adres[i]);
        bool c1 = b == 0xC2 && i + 1 < adres.size() && static_cast<unsigned char>(adres[i + 1]) >= 0x80 &&
                  static_cast<unsigned char>(adres[i + 1]) <= 0x9F;
        if (b < 0x20 || b == 0x7F || c1) return std::unexpected("het adres bevat stuurtekens");
    }
    if (p.tabs && app.soort != BrowserSoort::Geen) return verleg_per_tabdienst(p, app, adres);
    switch (app.soort) {
        case BrowserSoort::Chromium:
        case BrowserSoort::Safari: return verleg_per_event(p, app, adres);
        case BrowserSoort::Firefox: return verleg_gecko(p, app, adres);
        case BrowserSoort::Geen: break;
    }
    return std::unexpected("dit is geen browser");
}

}  // namespace zindra::platform
