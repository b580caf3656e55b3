#include "app/opdrachten/opdrachten_apps.hpp"

#include <map>
#include <mutex>

#include "app/integratie/appslijst.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/basis/looptijd.hpp"
#include "app/opdrachten/opdracht_lichamen.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "platform/apps.hpp"
#include "platform/geinstalleerd.hpp"
#include "platform/linux/gio_apps.hpp"
#include "platform/linux/gio_openen.hpp"
#include "platform/tekst.hpp"

namespace zindra::app::opdrachten {

using kern::Json;
using platform::ToestemmingStand;

namespace {

// Every path asked for, with its icon or none; only grows, so each path is
// drawn once per process.
struct IcoonGeheugen {
    std::mutex slot;
    std::map<std::string, std::optional<std::string>> iconen;
};
IcoonGeheugen& icoon_geheugen() {
    static IcoonGeheugen g;
    return g;
}

Json optionele_tekst(const std::optional<std::string>& t) { return t ? Json(*t) : Json(nullptr); }

constexpr std::string_view geen_platform = "er is hier geen bureaublad";

}  // namespace

std::vector<BrowserRegel> maak_browserlijst(platform::Platform& p) {
    std::vector<BrowserRegel> regels;
    std::vector<std::string> gezien;
    for (const auto& rij : platform::bekende_browsers()) {
        auto g = platform::vind_app(p, gezien, rij);
        if (!g) continue;
        regels.push_back({g->id, g->naam, g->soort, g->ondersteund, g->actief, ToestemmingStand::NietNodig});
    }
    for (auto& r : regels)
        if (r.ondersteund) r.toestemming = platform::lees_toestemming(p, r.id);
    return regels;
}

Json browserregels_json(const std::vector<BrowserRegel>& regels) {
    auto lijst = Json::lijst();
    for (const auto& r : regels) {
        auto o = Json::object();
        o.voeg_toe("id", r.id);
        o.voeg_toe("naam", r.naam);
        o.voeg_toe("soort", platform::soort_woord(r.soort));
        o.voeg_toe("ondersteund", r.ondersteund);
        o.voeg_toe("actief", r.actief);
        o.voeg_toe("toestemming", platform::toestemming_woord(r.toestemming));
        Json plek(nullptr);
        if (r.ondersteund) {
            // On Linux every browser is read through the desktop's accessibility.
            plek = "toegankelijkheid";
        }
        o.voeg_toe("plek", std::move(plek));
        lijst.duw(std::move(o));
    }
    return lijst;
}

namespace lichaam {

// The scans, the drawing and the asking wait on the system: they run on the
// blocking pool, and a task that fails there answers as if nothing was found.

void apps_lijst(const Opdrachtomgeving& o, const Argumenten&, Antwoordgreep antwoord) {
    o.looptijd.start_blokkerend([antwoord] {
        std::vector<integratie::AppRegel> regels;
        try {
            regels = integratie::maak_desktop_appslijst(platform::gio::standaard_exportmappen(), integratie::eigen_naam());
        } catch (...) {
            regels.clear();
        }
        antwoord.geef(integratie::appregels_json(regels));
    });
}

void app_icoon(const Opdrachtomgeving& o, const Argumenten& args, Antwoordgreep antwoord) {
    std::string pad = *args.tekst("pad");
    auto& geheugen = icoon_geheugen();
    {
        std::lock_guard slot(geheugen.slot);
        if (auto it = geheugen.iconen.find(pad); it != geheugen.iconen.end()) {
            antwoord.geef(optionele_tekst(it->second));
            return;
        }
    }
    if (!o.platform) {
        antwoord.geef(Json(nullptr));
        return;
    }
    o.looptijd.start_blokkerend([&p = *o.platform, &geheugen, pad = std::move(pad), antwoord] {
        std::optional<std::string> icoon;
        try {
            icoon = integratie::maak_app_icoon(p, pad);
        } catch (...) {
            icoon.reset();
        }
        {
            std::lock_guard slot(geheugen.slot);
            geheugen.iconen[pad] = icoon;
        }
        antwoord.geef(optionele_tekst(icoon));
    });
}

void browsers(const Opdrachtomgeving& o, const Argumenten&, Antwoordgreep antwoord) {
    o.looptijd.start_blokkerend([&o, antwoord] {
        std::vector<BrowserRegel> regels;
        try {
            if (o.platform) regels = maak_browserlijst(*o.platform);
        } catch (...) {
            antwoord.geef(Json::lijst());
            return;
        }
        std::vector<std::string> gegeven;
        for (const auto& r : regels)
            if (r.toestemming == ToestemmingStand::Gegeven) gegeven.push_back(platform::klein_unicode(r.id));
        vergeet_browsers(o.gedeeld, gegeven);
        antwoord.geef(browserregels_json(regels));
    });
}

Uitslag toestemming(const Opdrachtomgeving& o, const Argumenten& args) {
    if (!o.platform) return weiger(geen_platform);
    return Json(platform::toestemming_woord(platform::lees_toestemming(*o.platform, *args.tekst("id"))));
}

void vraag_toestemming(const Opdrachtomgeving& o, const Argumenten& args, Antwoordgreep antwoord) {
    std::string id = *args.tekst("id");
    if (!o.platform) {
        antwoord.geef(std::unexpected(std::string(geen_platform)));
        return;
    }
    o.looptijd.start_blokkerend([&o, id = std::move(id), antwoord] {
        auto stand = ToestemmingStand::Geweigerd;
        auto& p = *o.platform;
        bool herstarten = false;
        try {
            bool was_aan = p.vertrouwen.vertrouwd(platform::Vragen::Niet);
            stand = platform::peil_toestemming(p, id, platform::Vragen::Mag);
            herstarten = stand == ToestemmingStand::Gegeven && platform::moet_herstarten(p, id, was_aan);
        } catch (...) {
            stand = ToestemmingStand::Geweigerd;
        }
        // A browser that already ran before the permission (on Linux: the
        // desktop's accessibility switch) reads its tabs only after a
        // restart: the user must know, or the switch seems not to work.
        if (herstarten) {
            const auto* rij = platform::zoek_browser(id);
            std::string naam = rij ? std::string(rij->naam) : id;
            antwoord.geef(std::unexpected("Sluit " + naam + " en start de browser opnieuw: pas dan kan Zindra de tabbladen lezen."));
            return;
        }
        if (stand == ToestemmingStand::Gegeven) vergeet_browsers(o.gedeeld, {platform::klein_unicode(id)});
        antwoord.geef(Json(platform::toestemming_woord(stand)));
    });
}

Uitslag open_toestemmingen(const Opdrachtomgeving&, const Argumenten&) {
    // Linux has one switch for every browser, the desktop's accessibility:
    // its settings page opens, or the user is told what to switch on.
    if (auto r = platform::gio::open_toegankelijkheid(); !r) return weiger(r.error());
    return niets();
}

}  // namespace lichaam

}  // namespace zindra::app::opdrachten
