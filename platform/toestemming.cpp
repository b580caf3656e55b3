#include "platform/toestemming.hpp"

#include "platform/apps.hpp"
#include "platform/events.hpp"
#include "platform/tekst.hpp"
#include "platform/woordenboek.hpp"

namespace zindra::platform {

std::string_view toestemming_woord(ToestemmingStand s) {
    switch (s) {
        case ToestemmingStand::Gegeven: return "gegeven";
        case ToestemmingStand::Geweigerd: return "geweigerd";
        case ToestemmingStand::NogNietGevraagd: return "nogNietGevraagd";
        case ToestemmingStand::NietActief: return "nietActief";
        case ToestemmingStand::NietNodig: return "nietNodig";
    }
    return "geweigerd";
}

ToestemmingStand lees_toestemming(Platform& p, std::string_view id) { return peil_toestemming(p, id, false); }

ToestemmingStand peil_toestemming(Platform& p, std::string_view id, bool vragen) {
    const auto* rij = zoek_browser(id);
    if (!rij) return ToestemmingStand::NietNodig;
    // Where the desktop's accessibility bus reads every browser, its switch is the one permission.
    if (rij->soort == BrowserSoort::Firefox || (p.tabs && rij->soort != BrowserSoort::Safari))
        return p.toegang.vertrouwd(vragen) ? ToestemmingStand::Gegeven : ToestemmingStand::NogNietGevraagd;
    if (zoek_codes(p, rij->id, rij->soort, false, -1).soort == WoordenboekUitslag::GeenTermen)
        return ToestemmingStand::NietNodig;
    auto eerste = eerste_object(p.werkruimte.met_bundel_id(rij->id));
    if (!eerste) return ToestemmingStand::NietActief;
    auto app = lopende_app(*eerste);
    if (!app) return ToestemmingStand::NietActief;
    auto termen = zoek_codes(p, app->id, rij->soort, true, app->pid);
    if (termen.soort != WoordenboekUitslag::Termen) return ToestemmingStand::NietNodig;

    auto r = stuur_leesvraag(p, app->pid, termen.termen, false);
    if (r) {
        onthoud_antwoord(p, *app, AntwoordWijziging::Ja);
        return ToestemmingStand::Gegeven;
    }
    const auto& f = r.error();
    if (f.code == fout_nooit_gevraagd) {
        onthoud_antwoord(p, *app, AntwoordWijziging::Nee);
        if (!vragen) return ToestemmingStand::NogNietGevraagd;
        auto stand = vraag_automatisering(p, app->pid);
        std::lock_guard slot(p.geheugen.slot);
        vergeet_antwoorden(p.geheugen, klein_ascii(app->id));
        return stand;
    }
    if (f.code == fout_geweigerd) {
        onthoud_antwoord(p, *app, AntwoordWijziging::Nee);
        return ToestemmingStand::Geweigerd;
    }
    if (f.soort == EventFout::Afgewezen) {
        onthoud_antwoord(p, *app, AntwoordWijziging::Ja);
        return ToestemmingStand::Gegeven;
    }
    bool weg = f.code == fout_geen_proces || f.code == fout_verbinding_weg;
    onthoud_antwoord(p, *app, weg ? AntwoordWijziging::Vergeet : AntwoordWijziging::Laat);
    return ToestemmingStand::NietActief;
}

ToestemmingStand vraag_automatisering(Platform& p, std::int32_t pid) {
    auto status = p.events.bepaal_toestemming(pid, true);
    switch (status) {
        case 0: return ToestemmingStand::Gegeven;
        case fout_nooit_gevraagd: return ToestemmingStand::NogNietGevraagd;
        case fout_geen_proces:
        case fout_verbinding_weg: return ToestemmingStand::NietActief;
        case fout_geweigerd: return ToestemmingStand::Geweigerd;
        default:
            p.log(LogNiveau::Waarschuwing, doel_events,
                  "onbekend antwoord op de toestemmingsvraag: " + std::to_string(status));
            return ToestemmingStand::Geweigerd;
    }
}

void open_url(Platform& p, std::string_view adres) {
    if (adres.empty()) return;  // no address to make
    p.werkruimte.open_url(adres);
}

}  // namespace zindra::platform
