/*
 * Routes reading and changing a browser's address by its kind, and works out whether a browser may
 * be driven. For Chromium and Safari each event's outcome is also evidence about the permission:
 * it goes through onthoud_antwoord into the memory in Macbureaublad that later address reads
 * consult. The permission check therefore sends a trial read, and puts a question to the user only
 * when that read shows none was asked before and the caller allows it.
 */
#include "platform/mac/browsers.hpp"

#include <mutex>

#include "platform/apps.hpp"
#include "platform/mac/bundels.hpp"
#include "platform/mac/events.hpp"
#include "platform/mac/gecko.hpp"
#include "platform/mac/woordenboek.hpp"
#include "platform/tekst.hpp"

namespace zindra::platform::mac {

namespace {

// Sends one "setd" event, after checking that the dictionary has the needed terms and that the
// browser still runs. An event that could not be built still goes to stuur_event, which answers it
// with error code 1, so it ends in the last message below.
std::expected<void, std::string> verleg_per_event(Macbureaublad& p, const LopendeApp& app, std::string_view adres) {
    auto termen = zoek_codes(p, app.id, app.soort, app.pid);
    if (termen.soort != WoordenboekUitslag::Termen) return std::unexpected("Zindra kan deze browser niet aansturen");
    if (app.pid < 0) return std::unexpected("ongeldig proces");
    if (!vind_lopende_app(p.werkruimte, app)) return std::unexpected("de browser draait niet meer");
    auto e = maak_event(app.pid, code("setd"), termen.termen);
    if (e) e->data = std::string(adres);
    // Without asking: a missing permission comes back as an error to report, not as a question to
    // the user halfway through a change of address.
    auto r = stuur_event(p, e, Vragen::Niet);
    if (r) {
        onthoud_antwoord(p, app, AntwoordWijziging::Ja);
        return {};
    }
    const auto& f = r.error();
    if (f.code == fout_geweigerd || f.code == fout_nooit_gevraagd) {
        onthoud_antwoord(p, app, AntwoordWijziging::Nee);
        return std::unexpected("geen toestemming om deze browser aan te sturen");
    }
    // An error from the browser itself proves that the event reached it, so the permission is
    // remembered as given although the address was not taken.
    if (f.soort == EventFout::Afgewezen) {
        onthoud_antwoord(p, app, AntwoordWijziging::Ja);
        return std::unexpected("de browser nam het adres niet aan (fout " + std::to_string(f.code) + ")");
    }
    // The answer is stored by pid, and a pid can be used again by another process, so it goes when
    // the process does.
    if (f.code == fout_geen_proces || f.code == fout_verbinding_weg) {
        onthoud_antwoord(p, app, AntwoordWijziging::Vergeet);
        return std::unexpected("de browser draait niet meer");
    }
    return std::unexpected("de browser antwoordde niet (fout " + std::to_string(f.code) + ")");
}

}  // namespace

AdresUitslag Browsers::lees(const LopendeApp& app) {
    switch (app.soort) {
        case BrowserSoort::Chromium:
        case BrowserSoort::Safari: return lees_adres_per_event(b_, app);
        case BrowserSoort::Firefox: return lees_gecko(b_, app);
        case BrowserSoort::Geen: break;
    }
    return {AdresUitslag::Onleesbaar, {}};
}

// The address goes to the browser in one event: the short way buys nothing here.
std::expected<void, std::string> Browsers::verleg(const LopendeApp& app, std::string_view adres, std::string_view) {
    switch (app.soort) {
        case BrowserSoort::Chromium:
        case BrowserSoort::Safari: return verleg_per_event(b_, app, adres);
        case BrowserSoort::Firefox: return verleg_gecko(b_, app, adres);
        case BrowserSoort::Geen: break;
    }
    return std::unexpected("dit is geen browser");
}

ToestemmingStand Browsers::toestemming(const BekendeBrowser& rij, Vragen vragen) {
    Macbureaublad& p = b_;
    // Gecko browsers are read through the accessibility tree: its trust is their permission.
    if (rij.soort == BrowserSoort::Firefox)
        return p.toegang.vertrouwd(vragen) ? ToestemmingStand::Gegeven : ToestemmingStand::NogNietGevraagd;
    // This first look needs no running process. Without terms no event will be sent, so there is
    // nothing to permit; a bundle not found here is no verdict yet, since the second look has the
    // pid of a running copy.
    if (zoek_codes(p, rij.id, rij.soort, std::nullopt).soort == WoordenboekUitslag::GeenTermen)
        return ToestemmingStand::NietNodig;
    auto eerste = eerste_object(p.werkruimte.met_app_id(rij.id));
    if (!eerste) return ToestemmingStand::NietActief;
    auto app = lopende_app(*eerste);
    if (!app) return ToestemmingStand::NietActief;
    auto termen = zoek_codes(p, app->id, rij.soort, app->pid);
    if (termen.soort != WoordenboekUitslag::Termen) return ToestemmingStand::NietNodig;

    // The trial read does not ask, even when vragen allows it: the question is left to
    // vraag_automatisering below, which is reached only for a permission never asked before.
    auto r = stuur_leesvraag(p, app->pid, termen.termen, Vragen::Niet);
    if (r) {
        onthoud_antwoord(p, *app, AntwoordWijziging::Ja);
        return ToestemmingStand::Gegeven;
    }
    const auto& f = r.error();
    if (f.code == fout_nooit_gevraagd) {
        onthoud_antwoord(p, *app, AntwoordWijziging::Nee);
        if (vragen == Vragen::Niet) return ToestemmingStand::NogNietGevraagd;
        // Blocks until the user answers, so the lock is taken after it; held during the question,
        // it would stop address reads as well. The "no" stored above is then dropped, or reads
        // would go on reporting a missing permission for up to two seconds after a consent.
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
    // Any other failure, such as a time-out, says nothing about the permission: the browser is
    // reported as not active, but what was remembered stays.
    bool weg = f.code == fout_geen_proces || f.code == fout_verbinding_weg;
    onthoud_antwoord(p, *app, weg ? AntwoordWijziging::Vergeet : AntwoordWijziging::Laat);
    return ToestemmingStand::NietActief;
}

std::optional<GeinstalleerdeBrowser> Browsers::installatie(const BekendeBrowser& rij) {
    auto pad = b_.werkruimte.app_pad(rij.id);
    if (!pad) return std::nullopt;
    GeinstalleerdeBrowser g;
    g.soort = rij.soort;
    // The bundle's own id and name go before those of the table row, which serve when the bundle
    // cannot be read. The dictionary is then looked up by the id chosen here.
    if (auto b = lees_bundel(*pad)) {
        g.id = b->id;
        g.naam = b->naam;
    } else {
        g.id = rij.id;
        g.naam = rij.naam;
    }
    g.ondersteund = rij.soort == BrowserSoort::Firefox ||
                    lees_woordenboek(b_, g.id, rij.soort, *pad).soort == WoordenboekUitslag::Termen;
    return g;
}

ToestemmingStand vraag_automatisering(Macbureaublad& p, std::int32_t pid) {
    auto status = p.events.bepaal_toestemming(pid, Vragen::Mag);
    switch (status) {
        case 0: return ToestemmingStand::Gegeven;
        case fout_nooit_gevraagd: return ToestemmingStand::NogNietGevraagd;
        case fout_geen_proces:
        case fout_verbinding_weg: return ToestemmingStand::NietActief;
        case fout_geweigerd: return ToestemmingStand::Geweigerd;
        // An unknown status counts as refused, so no consent is assumed, and its number goes to
        // the log.
        default:
            p.log(LogNiveau::Waarschuwing, doel_events,
                  "onbekend antwoord op de toestemmingsvraag: " + std::to_string(status));
            return ToestemmingStand::Geweigerd;
    }
}

}  // namespace zindra::platform::mac
