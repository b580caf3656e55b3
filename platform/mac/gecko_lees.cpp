// The front tab's address of a Gecko browser: the kept window and its panel,
// the probes into the panel, the detour through the panel's tabs, and the
// rule that declares a browser unreadable when its windows keep showing no
// DOM identifiers.
#include <algorithm>

#include "platform/browser.hpp"
#include "platform/mac/gecko.hpp"
#include "platform/mac/gecko_zoek.hpp"

namespace zindra::platform::mac {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t max_omweg_kinderen = 12;

// What a read found before it becomes an AdresUitslag.
struct Lezing {
    enum class Soort : std::uint8_t { Tekst, Geen, Onleesbaar };
    using enum Soort;
    Soort soort = Geen;
    std::string tekst;
};
using Leesuitkomst = Toegangs<Lezing>;

Lezing geen() { return {Lezing::Geen, {}}; }

Moment sinds(Moment nu, Moment toen) { return std::max(nu - toen, Moment{0}); }

bool is_ongeldig(const ToegangFout& f) { return f.soort == ToegangFout::Ongeldig; }

void log_gecko(Macbureaublad& p, const std::string& tekst) { p.log(LogNiveau::Debug, doel_gecko, tekst); }

Lezing venster_weg(Macbureaublad& p, GeckoStaat& staat) {
    log_gecko(p, "het venster van vorige slag is weg of geminimaliseerd");
    staat.venster.reset();
    return geen();
}

// The panel's tabs one by one: a single page with a web address among the
// first twelve is the one in view; two such pages leave nothing to prefer.
Toegangs<std::optional<PaginaVondst>> omweg(Toegang& t, const GeckoVenster& v, bool& weg) {
    auto vlak = lees_rol_id_kinderen(t, v.paginavlak);
    if (!vlak) {
        if (!is_ongeldig(vlak.error())) return std::unexpected(vlak.error());
        weg = true;
        return std::nullopt;
    }
    std::optional<PaginaVondst> kandidaat;
    std::size_t n = std::min(vlak->kinderen.size(), max_omweg_kinderen);
    for (std::size_t i = 0; i < n; ++i) {
        Element kind = vlak->kinderen[i];
        auto pagina = zoek_webpagina(t, kind);
        if (!pagina) return std::unexpected(pagina.error());
        if (!*pagina) continue;
        auto tekst = lees_tekst(t, **pagina, Tekstveld::Url);
        if (!tekst) {
            if (is_ongeldig(tekst.error())) continue;
            return std::unexpected(tekst.error());
        }
        if (!*tekst || !schoon_adres(**tekst)) continue;
        if (kandidaat) return std::nullopt;
        kandidaat = PaginaVondst{std::move(*tekst), **pagina, kind, peiling_focus};
    }
    return kandidaat;
}

Leesuitkomst zoek_pagina(Macbureaublad& p, Element app, GeckoStaat& staat) {
    Toegang& t = p.toegang;
    GeckoVenster& v = *staat.venster;
    std::optional<PaginaVondst> vondst;
    auto aangewezen = wijs_aan(t, app, v);
    if (!aangewezen) {
        if (is_ongeldig(aangewezen.error())) return venster_weg(p, staat);
        return std::unexpected(aangewezen.error());
    }
    if (*aangewezen) {
        v.omweg = Omweg::Nog;
        vondst = std::move(*aangewezen);
    } else {
        auto klein = is_geminimaliseerd(t, v.venster);
        if (!klein) {
            if (is_ongeldig(klein.error())) return venster_weg(p, staat);
            return std::unexpected(klein.error());
        }
        if (*klein) return venster_weg(p, staat);
        auto focus = via_focus(t, app, v);
        if (!focus) {
            if (is_ongeldig(focus.error())) return venster_weg(p, staat);
            return std::unexpected(focus.error());
        }
        std::optional<PaginaVondst> langs = std::move(*focus);
        if (!langs) {
            bool weg = false;
            auto o = omweg(t, v, weg);
            if (weg) return venster_weg(p, staat);
            if (!o) return std::unexpected(o.error());
            langs = std::move(*o);
        }
        // Logged only when the outcome changes, so a browser that always needs
        // the detour does not fill the log.
        auto nieuw = langs ? Omweg::Gelukt : Omweg::Mislukt;
        if (v.omweg != nieuw) {
            log_gecko(p, std::string("aanwijzen levert geen pagina op; langs de omweg ") + (langs ? "wel" : "ook niet"));
            v.omweg = nieuw;
        }
        if (!langs) return geen();
        vondst = std::move(langs);
    }
    if (!vondst->adres) return geen();
    staat.laatste_pagina = LaatstePagina{vondst->pagina, vondst->tabblad, vondst->punt, v.paginavlak, monotone_tijd(p)};
    return Lezing{Lezing::Tekst, std::move(*vondst->adres)};
}

// Windows without DOM identifiers: the browser is asked for its full
// interface, and a visible, frontmost standard window that still shows none
// after ten seconds of reads no more than three seconds apart makes it unreadable.
Leesuitkomst blinde_browser(Macbureaublad& p, Element app, GeckoStaat& staat, VlakUitslag vlak) {
    auto nu = monotone_tijd(p);
    if (!staat.verrijkt_op || sinds(nu, *staat.verrijkt_op) >= 5s) {
        staat.verrijkt_op = nu;
        if (auto r = zet_verrijkt(p.toegang, app); !r) return std::unexpected(r.error());
    }
    if (staat.onleesbaar) return Lezing{Lezing::Onleesbaar, {}};
    if (vlak == VlakUitslag::Blind) {
        staat.blind_sinds.reset();
        return geen();
    }
    auto zicht = lees_zichtbaarheid(p.toegang, app);
    if (!zicht) return std::unexpected(zicht.error());
    if (zicht->verborgen || !zicht->vooraan) {
        staat.blind_sinds.reset();
        return geen();
    }
    if (!staat.blind_sinds || sinds(nu, staat.blind_laatst) > 3s) {
        staat.blind_sinds = staat.blind_laatst = nu;
        return geen();
    }
    staat.blind_laatst = nu;
    if (sinds(nu, *staat.blind_sinds) >= 10s) {
        staat.onleesbaar = true;
        return Lezing{Lezing::Onleesbaar, {}};
    }
    return geen();
}

Leesuitkomst lees_in_staat(Macbureaublad& p, Element app, GeckoStaat& staat) {
    auto vlak = vind_paginavlak(p, app, staat);
    if (!vlak) return std::unexpected(vlak.error());
    switch (*vlak) {
        case VlakUitslag::GeenVenster: return staat.onleesbaar ? Lezing{Lezing::Onleesbaar, {}} : geen();
        case VlakUitslag::Blind:
        case VlakUitslag::BlindStandaard: return blinde_browser(p, app, staat, *vlak);
        case VlakUitslag::Gevonden: break;
    }
    return zoek_pagina(p, app, staat);
}

}  // namespace

AdresUitslag lees_gecko(Macbureaublad& p, const LopendeApp& app) {
    if (!p.toegang.vertrouwd(Vragen::Niet)) {
        if (app.pid > 0 && p.werkruimte.peil(app.pid) != ProcesPeiling::Weg) return {AdresUitslag::GeenToestemming, {}};
        return {AdresUitslag::Niets, {}};
    }
    if (app.pid < 0) return {AdresUitslag::Niets, {}};
    zet_wachttijd(p);
    auto app_el = p.toegang.app_element(app.pid);
    if (!app_el) return {AdresUitslag::Niets, {}};
    auto staat = p.gecko.neem_staat(app);
    staat.laatste_pagina.reset();  // a page is only ever that of this read
    auto r = lees_in_staat(p, *app_el, staat);
    p.gecko.leg_staat_terug(app, std::move(staat));

    if (!r) {
        log_gecko(p, app.id + ": adres lezen gaf " + beschrijf(r.error()));
        if (r.error().soort == ToegangFout::GeenToegang && !p.toegang.vertrouwd(Vragen::Niet))
            return {AdresUitslag::GeenToestemming, {}};
        return {AdresUitslag::Niets, {}};
    }
    switch (r->soort) {
        case Lezing::Tekst:
            if (auto adres = schoon_adres(r->tekst)) return AdresUitslag::met(std::move(*adres));
            return {AdresUitslag::Niets, {}};
        case Lezing::Onleesbaar: return {AdresUitslag::Onleesbaar, {}};
        case Lezing::Geen: break;
    }
    return {AdresUitslag::Niets, {}};
}

}  // namespace zindra::platform::mac
