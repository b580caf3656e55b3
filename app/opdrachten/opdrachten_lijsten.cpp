// The lock lists: applications and site rules on and off the lock, and the
// built-in site catalogue. Taking something off waits for the round and the
// vault; adding never waits.
#include "app/toestand/gedeeld.hpp"
#include "app/opdrachten/opdracht_lichamen.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "app/basis/eigen_platform.hpp"
#include "kern/adres.hpp"
#include "kern/catalogus.hpp"
#include "kern/lijsten.hpp"

namespace zindra::app::opdrachten::lichaam {

using kern::Moment;

// The hold is checked inside the change, with the same nu and under the same lock as the removal,
// so no round can start between the two.
Uitslag app_weg(const Opdrachtomgeving& o, const Argumenten& args) {
    auto id = args.tekst("id");
    if (!id) return std::unexpected(id.error());
    return o.gedeeld.verander([&](toestand::Toestand& t, Moment nu) -> Uitslag {
        if (auto tekst = vast_tekst(t.werkstaat, nu)) return weiger(*tekst);
        // An id that is not on the list gets the same answer as one that was taken off.
        kern::haal_app_weg(basis::eigen_apps(t.bureaublad), *id);
        return niets();
    });
}

// There is no vast_tekst here, so an application can be added in the middle of a round. Both
// arguments are required, and a missing id is reported before a missing name.
Uitslag app_erbij(const Opdrachtomgeving& o, const Argumenten& args) {
    auto id = args.tekst("id");
    if (!id) return std::unexpected(id.error());
    auto naam = args.tekst("naam");
    if (!naam) return std::unexpected(naam.error());
    return o.gedeeld.verander([&](toestand::Toestand& t, Moment) -> Uitslag {
        if (!kern::voeg_app_toe(basis::eigen_apps(t.bureaublad), kern::AppRef{*id, *naam})) return weiger(tekst_lijst_vol);
        return niets();
    });
}

// The hold covers the whole batch: during a round no site in the list goes, otherwise all are
// handed over in one change.
Uitslag sites_weg(const Opdrachtomgeving& o, const Argumenten& args) {
    auto sites = args.teksten("sites");
    if (!sites) return std::unexpected(sites.error());
    return o.gedeeld.verander([&](toestand::Toestand& t, Moment nu) -> Uitslag {
        if (auto tekst = vast_tekst(t.werkstaat, nu)) return weiger(*tekst);
        kern::haal_sites_weg(t.bureaublad.sites, *sites);
        return niets();
    });
}

// Entries that site_uit_invoer rejects are dropped without a word: three entries of which one is a
// site add that one and answer with a list of one. The answer holds the normalised forms, so the
// caller sees what its input became.
Uitslag sites_erbij(const Opdrachtomgeving& o, const Argumenten& args) {
    auto invoer = args.teksten("invoer");
    if (!invoer) return std::unexpected(invoer.error());
    // Normalised before the lock is taken; nothing valid touches nothing.
    std::vector<std::string> regels;
    for (const auto& i : *invoer)
        if (auto r = kern::site_uit_invoer(i)) regels.push_back(std::move(*r));
    // An empty input list ends here too, with the same text as a list of nothing but invalid
    // entries.
    if (regels.empty()) return weiger(tekst_geen_website);
    return o.gedeeld.verander([&](toestand::Toestand& t, Moment) -> Uitslag {
        if (!kern::voeg_sites_toe(t.bureaublad.sites, regels)) return weiger(tekst_lijst_vol);
        kern::Json uit = kern::Json::lijst();
        for (const auto& r : regels) uit.duw(kern::Json(r));
        return uit;
    });
}

// Needs neither the state nor the lock, so it answers the same whatever the round is doing.
Uitslag site_catalogus(const Opdrachtomgeving&, const Argumenten&) { return kern::catalogus_json(); }

}  // namespace zindra::app::opdrachten::lichaam
