// The lock lists: applications and site rules on and off the lock, and the
// built-in site catalogue. Taking something off waits for the round and the
// vault; adding never waits.
#include <algorithm>

#include "app/toestand/gedeeld.hpp"
#include "app/opdrachten/opdracht_lichamen.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "app/basis/eigen_platform.hpp"
#include "kern/adres.hpp"
#include "kern/catalogus.hpp"

namespace zindra::app::lichaam {

using kern::Moment;

namespace {

// Bundle identifiers compare with A-Z folded to a-z and nothing else folded.
bool zelfde_id(std::string_view a, std::string_view b) {
    auto klein = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return klein(x) == klein(y);
           });
}


}  // namespace

Uitslag app_weg(const Opdrachtomgeving& o, const Argumenten& args) {
    auto id = args.tekst("id");
    if (!id) return std::unexpected(id.error());
    return o.gedeeld.verander([&](Toestand& t, Moment nu) -> Uitslag {
        if (auto tekst = vast_tekst(t.werkstaat, nu)) return weiger(*tekst);
        std::erase_if(eigen_apps(t.bureaublad), [&](const kern::AppRef& a) { return zelfde_id(a.id, *id); });
        return niets();
    });
}

Uitslag app_erbij(const Opdrachtomgeving& o, const Argumenten& args) {
    auto id = args.tekst("id");
    if (!id) return std::unexpected(id.error());
    auto naam = args.tekst("naam");
    if (!naam) return std::unexpected(naam.error());
    return o.gedeeld.verander([&](Toestand& t, Moment) -> Uitslag {
        auto& l = eigen_apps(t.bureaublad);
        if (std::none_of(l.begin(), l.end(), [&](const kern::AppRef& a) { return zelfde_id(a.id, *id); })) {
            if (l.size() >= max_lijst_lengte) return weiger(tekst_lijst_vol);
            l.push_back(kern::AppRef{*id, *naam});
        }
        return niets();
    });
}

Uitslag sites_weg(const Opdrachtomgeving& o, const Argumenten& args) {
    auto sites = args.teksten("sites");
    if (!sites) return std::unexpected(sites.error());
    return o.gedeeld.verander([&](Toestand& t, Moment nu) -> Uitslag {
        if (auto tekst = vast_tekst(t.werkstaat, nu)) return weiger(*tekst);
        std::erase_if(t.bureaublad.sites, [&](const std::string& r) {
            return std::find(sites->begin(), sites->end(), r) != sites->end();
        });
        return niets();
    });
}

Uitslag sites_erbij(const Opdrachtomgeving& o, const Argumenten& args) {
    auto invoer = args.teksten("invoer");
    if (!invoer) return std::unexpected(invoer.error());
    // Normalised before the lock is taken; nothing valid touches nothing.
    std::vector<std::string> regels;
    for (const auto& i : *invoer)
        if (auto r = kern::site_uit_invoer(i)) regels.push_back(std::move(*r));
    if (regels.empty()) return weiger(tekst_geen_website);
    return o.gedeeld.verander([&](Toestand& t, Moment) -> Uitslag {
        auto& l = t.bureaublad.sites;
        std::size_t nieuw = 0;
        for (const auto& r : regels) nieuw += std::find(l.begin(), l.end(), r) == l.end();
        if (l.size() + nieuw > max_lijst_lengte) return weiger(tekst_lijst_vol);
        for (const auto& r : regels)
            if (std::find(l.begin(), l.end(), r) == l.end()) l.push_back(r);
        kern::Json uit = kern::Json::lijst();
        for (const auto& r : regels) uit.duw(kern::Json(r));
        return uit;
    });
}

Uitslag site_catalogus(const Opdrachtomgeving&, const Argumenten&) { return kern::catalogus_json(); }

}  // namespace zindra::app::lichaam
