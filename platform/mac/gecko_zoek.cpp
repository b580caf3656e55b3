#include "platform/mac/gecko_zoek.hpp"

#include <algorithm>
#include <deque>
#include <utility>

namespace zindra::platform::mac {

namespace {

constexpr std::string_view rol_webpagina = "AXWebArea";
constexpr std::string_view id_paginavlak = "tabbrowser-tabpanels";
constexpr std::size_t max_klimstappen = 80;
constexpr std::size_t max_webpagina_bezoek = 40;
constexpr std::size_t max_kandidaten = 8;
constexpr std::chrono::seconds overslaan_duur{10};

// The panel, the tab strip, the bookmarks bar and the sidebar are never
// searched for anything of the window itself.
constexpr std::string_view niet_in[] = {"tabbrowser-tabpanels", "tabbrowser-tabs", "tabbrowser-arrowscrollbox",
                                        "PersonalToolbar", "sidebar-box"};

std::optional<std::string> tekst_op(const std::optional<Waarde>& lijst, std::size_t i) {
    auto w = waarde_op(lijst, i);
    return w ? waarde_als_tekst(*w) : std::nullopt;
}

bool bool_op(const Waarde* w) {
    auto b = w ? std::get_if<bool>(&w->v) : nullptr;
    return b && *b;
}

template <class T>
std::optional<T> als(const Waarde* w) {
    if (auto v = w ? std::get_if<T>(&w->v) : nullptr) return *v;
    return std::nullopt;
}

bool is_ongeldig(const ToegangFout& f) { return f.soort == ToegangFout::Ongeldig; }

void log_gecko(Macbureaublad& p, const std::string& tekst) { p.log(LogNiveau::Debug, doel_gecko, tekst); }

}  // namespace

Moment monotone_tijd(Macbureaublad& p) { return p.tijd.monotoon(); }

void zet_wachttijd(Macbureaublad& p) {
    p.gecko.eenmaal([&p] {
        // Without a system-wide element every call keeps the default time-out.
        if (auto systeem = p.toegang.systeem_element()) p.toegang.zet_wachttijd(*systeem, 1.0f);
    });
}

Toegangs<std::optional<Element>> lees_vensterdeel(Toegang& t, Element app, Vensterdeel deel) {
    static constexpr std::string_view namen[] = {"AXFocusedWindow", "AXMainWindow", "AXFocusedUIElement"};
    auto w = kopieer_waarde(t, app, namen[static_cast<std::size_t>(deel)]);
    if (!w) return std::unexpected(w.error());
    return *w ? als<Element>(&**w) : std::nullopt;
}

Toegangs<std::vector<Element>> lees_vensters(Toegang& t, Element app) {
    auto w = kopieer_waarde(t, app, "AXWindows");
    if (!w) return std::unexpected(w.error());
    return *w ? elementen_van(**w) : std::vector<Element>{};
}

Toegangs<bool> is_geminimaliseerd(Toegang& t, Element venster) {
    auto w = kopieer_waarde(t, venster, "AXMinimized");
    if (!w) return std::unexpected(w.error());
    return *w && bool_op(&**w);
}

Toegangs<Zichtbaarheid> lees_zichtbaarheid(Toegang& t, Element app) {
    auto w = kopieer_waarden(t, app, {"AXHidden", "AXFrontmost"});
    if (!w) return std::unexpected(w.error());
    return Zichtbaarheid{bool_op(waarde_op(*w, 0)), bool_op(waarde_op(*w, 1))};
}

Toegangs<RolIdKinderen> lees_rol_id_kinderen(Toegang& t, Element e) {
    auto w = kopieer_waarden(t, e, {"AXRole", "AXDOMIdentifier", "AXChildren"});
    if (!w) return std::unexpected(w.error());
    RolIdKinderen uit{tekst_op(*w, 0), tekst_op(*w, 1), {}};
    if (auto k = waarde_op(*w, 2)) uit.kinderen = elementen_van(*k);
    return uit;
}

Toegangs<RolOuder> lees_rol_ouder(Toegang& t, Element e) {
    auto w = kopieer_waarden(t, e, {"AXRole", "AXParent"});
    if (!w) return std::unexpected(w.error());
    return RolOuder{tekst_op(*w, 0), als<Element>(waarde_op(*w, 1))};
}

Toegangs<std::optional<std::string>> lees_tekst(Toegang& t, Element e, Tekstveld welk) {
    static constexpr std::string_view namen[] = {"AXSubrole", "AXDOMIdentifier", "AXURL",
                                                 "AXValue",   "AXTitle",         "AXDescription"};
    auto w = kopieer_waarde(t, e, namen[static_cast<std::size_t>(welk)]);
    if (!w) return std::unexpected(w.error());
    return *w ? waarde_als_tekst(**w) : std::nullopt;
}

Toegangs<std::optional<Kader>> lees_kader(Toegang& t, Element e) {
    auto w = kopieer_waarden(t, e, {"AXPosition", "AXSize"});
    if (!w) return std::unexpected(w.error());
    auto punt = als<Punt>(waarde_op(*w, 0));
    auto maat = als<Maat>(waarde_op(*w, 1));
    if (!punt || !maat) return std::nullopt;
    return Kader{punt->x, punt->y, maat->breedte, maat->hoogte};
}

Toegangs<std::optional<Element>> element_onder(Toegang& t, Element app, double x, double y) {
    auto r = t.element_op_punt(app, static_cast<float>(x), static_cast<float>(y));
    if (auto f = toegang_fout(r.status)) return std::unexpected(*f);
    if (r.status != ax_gelukt) return std::nullopt;
    return r.element;
}

Toegangs<void> zet_verrijkt(Toegang& t, Element app) {
    auto status = t.zet_attribuut(app, "AXEnhancedUserInterface", Waarde{true});
    if (auto f = toegang_fout(status)) return std::unexpected(*f);
    return {};
}

Toegangs<std::optional<Element>> zoek_webpagina(Toegang& t, Element start) {
    std::deque<std::pair<Element, std::uint8_t>> rij{{start, 0}};
    std::size_t bekeken = 0;
    while (!rij.empty()) {
        auto [e, diepte] = rij.front();
        rij.pop_front();
        if (bekeken == max_webpagina_bezoek) return std::nullopt;
        ++bekeken;
        auto r = lees_rol_id_kinderen(t, e);
        if (!r) {
            if (is_ongeldig(r.error())) continue;
            return std::unexpected(r.error());
        }
        if (r->rol == rol_webpagina) return e;
        if (diepte <= 2)
            for (auto k : r->kinderen) rij.emplace_back(k, static_cast<std::uint8_t>(diepte + 1));
    }
    return std::nullopt;
}

Toegangs<DomVondst> zoek_dom_id(Toegang& t, Element wortel, std::string_view id, std::uint8_t max_diepte,
                                std::size_t max_bezoek) {
    std::deque<std::pair<Element, std::uint8_t>> rij{{wortel, 0}};
    std::size_t genomen = 0;
    bool zag_dom = false;
    while (!rij.empty()) {
        if (genomen == max_bezoek) break;
        auto [e, diepte] = rij.front();
        rij.pop_front();
        ++genomen;
        auto r = lees_rol_id_kinderen(t, e);
        if (!r) {
            if (is_ongeldig(r.error())) continue;
            return std::unexpected(r.error());
        }
        bool webpagina = r->rol == rol_webpagina;
        if (webpagina || (r->dom_id && !r->dom_id->empty())) zag_dom = true;
        if (r->dom_id == id) return DomVondst{e, zag_dom};
        if (webpagina || diepte >= max_diepte) continue;
        if (r->dom_id && std::ranges::find(niet_in, std::string_view(*r->dom_id)) != std::end(niet_in)) continue;
        for (auto k : r->kinderen) rij.emplace_back(k, static_cast<std::uint8_t>(diepte + 1));
    }
    return DomVondst{std::nullopt, zag_dom};
}

Paginazoek klim_naar_pagina(Toegang& t, GeckoVenster& venster, std::uint8_t slot, Element raak) {
    Peiling& p = venster.peilingen[slot];
    // The same element as last time at this place: the page above it is known.
    if (p.raak == raak) {
        if (!p.pagina) return std::nullopt;
        auto adres = lees_tekst(t, *p.pagina, Tekstveld::Url);
        if (adres) return PaginaVondst{std::move(*adres), *p.pagina, p.tabblad.value_or(Element{}), slot};
        if (!is_ongeldig(adres.error())) return std::unexpected(adres.error());
    }
    p = Peiling{};
    std::optional<Element> kandidaat;
    std::optional<Element> tabblad;
    Element huidig = raak;
    for (std::size_t stap = 0; stap < max_klimstappen && huidig != venster.paginavlak; ++stap) {
        auto r = lees_rol_ouder(t, huidig);
        if (!r) {
            if (is_ongeldig(r.error())) return std::nullopt;
            return std::unexpected(r.error());
        }
        if (r->rol == rol_webpagina) kandidaat = huidig;  // a higher page replaces a lower one
        if (!r->ouder) break;
        if (*r->ouder == venster.paginavlak) {
            tabblad = huidig;
            break;
        }
        huidig = *r->ouder;
    }
    if (!kandidaat || !tabblad) {
        p.raak = raak;
        return std::nullopt;
    }
    auto adres = lees_tekst(t, *kandidaat, Tekstveld::Url);
    if (!adres) {
        if (is_ongeldig(adres.error())) return std::nullopt;
        return std::unexpected(adres.error());
    }
    p = Peiling{raak, kandidaat, tabblad};
    return PaginaVondst{std::move(*adres), *kandidaat, *tabblad, slot};
}

Paginazoek peil_punt(Toegang& t, Element app, GeckoVenster& venster, std::uint8_t punt) {
    static constexpr std::pair<double, double> punten[] = {{0.25, 0.25}, {0.75, 0.75}, {0.75, 0.25}, {0.25, 0.75}};
    auto [fx, fy] = punten[punt];
    const Kader& k = venster.kader;
    auto raak = element_onder(t, app, k.x + fx * k.breedte, k.y + fy * k.hoogte);
    if (!raak) return std::unexpected(raak.error());
    if (!*raak) return std::nullopt;
    return klim_naar_pagina(t, venster, punt, **raak);
}

Paginazoek wijs_aan(Toegang& t, Element app, GeckoVenster& venster) {
    for (int ronde = 0; ronde < 2; ++ronde) {
        for (std::uint8_t i = 0; i < 4; ++i) {
            auto punt = static_cast<std::uint8_t>((venster.volgende + i) % 4);
            auto r = peil_punt(t, app, venster, punt);
            if (!r) return r;
            if (*r) {
                venster.volgende = static_cast<std::uint8_t>((punt + 1) % 4);
                return r;
            }
        }
        if (ronde == 1) break;
        // Four misses: perhaps the panel moved. Probe once more in its new frame.
        auto kader = lees_kader(t, venster.paginavlak);
        if (!kader) return std::unexpected(kader.error());
        if (!*kader || **kader == venster.kader) return std::nullopt;
        venster.kader = **kader;
        venster.peilingen = {};
    }
    return std::nullopt;
}

Paginazoek via_focus(Toegang& t, Element app, GeckoVenster& venster) {
    auto focus = lees_vensterdeel(t, app, Vensterdeel::FocusElement);
    if (!focus) return std::unexpected(focus.error());
    if (!*focus) return std::nullopt;
    return klim_naar_pagina(t, venster, peiling_focus, **focus);
}

Toegangs<VlakUitslag> vind_paginavlak(Macbureaublad& p, Element app, GeckoStaat& staat) {
    Toegang& t = p.toegang;
    auto focus = lees_vensterdeel(t, app, Vensterdeel::FocusVenster);
    if (!focus) return std::unexpected(focus.error());
    std::vector<Element> kandidaten;
    if (*focus) {
        if (**focus == app) {
            staat.venster.reset();
            return VlakUitslag::GeenVenster;
        }
        if (staat.venster && staat.venster->venster == **focus) return VlakUitslag::Gevonden;
        kandidaten.push_back(**focus);
    }
    auto hoofd = lees_vensterdeel(t, app, Vensterdeel::HoofdVenster);
    if (!hoofd) return std::unexpected(hoofd.error());
    auto vensters = lees_vensters(t, app);
    if (!vensters) return std::unexpected(vensters.error());
    std::vector<Element> rest;
    if (*hoofd) rest.push_back(**hoofd);
    rest.insert(rest.end(), vensters->begin(), vensters->end());
    if (rest.size() > max_kandidaten) rest.resize(max_kandidaten);
    for (auto e : rest)
        if (std::ranges::find(kandidaten, e) == kandidaten.end()) kandidaten.push_back(e);

    auto nu = monotone_tijd(p);
    std::erase_if(staat.overgeslagen, [nu](const Overgeslagen& o) { return o.tot <= nu; });

    bool overgeslagen = false;
    bool blind = false;
    bool blind_standaard = false;
    for (auto kandidaat : kandidaten) {
        if (kandidaat == app) {
            staat.venster.reset();
            return VlakUitslag::GeenVenster;
        }
        if (std::ranges::any_of(staat.overgeslagen, [&](const Overgeslagen& o) { return o.venster == kandidaat; })) {
            overgeslagen = true;
            continue;
        }
        auto klein = is_geminimaliseerd(t, kandidaat);
        if (!klein) {
            if (is_ongeldig(klein.error())) continue;
            return std::unexpected(klein.error());
        }
        if (*klein) continue;
        if (staat.venster && staat.venster->venster == kandidaat) return VlakUitslag::Gevonden;

        auto vlak = zoek_dom_id(t, kandidaat, id_paginavlak, 5, 400);
        if (!vlak) return std::unexpected(vlak.error());
        if (vlak->element) {
            auto kader = lees_kader(t, *vlak->element);
            if (kader && *kader) {
                GeckoVenster v;
                v.venster = kandidaat;
                v.paginavlak = *vlak->element;
                v.kader = **kader;
                staat.venster = std::move(v);
                staat.blind_sinds.reset();
                staat.onleesbaar = false;
                return VlakUitslag::Gevonden;
            }
            if (!kader && !is_ongeldig(kader.error())) return std::unexpected(kader.error());
            log_gecko(p, "het paginavlak van een venster gaf geen maat");
            continue;
        }
        if (vlak->zag_dom) {
            log_gecko(p, "een venster van de browser zonder paginavlak telt even niet mee");
            if (staat.overgeslagen.size() >= gecko_geheugen_max) staat.overgeslagen.erase(staat.overgeslagen.begin());
            staat.overgeslagen.push_back({kandidaat, nu + overslaan_duur});
            continue;
        }
        blind = true;
        auto subrol = lees_tekst(t, kandidaat, Tekstveld::Subrol);
        if (!subrol) {
            if (is_ongeldig(subrol.error())) continue;
            return std::unexpected(subrol.error());
        }
        if (*subrol == "AXStandardWindow") blind_standaard = true;
    }
    staat.venster.reset();
    if (overgeslagen) {
        staat.blind_sinds.reset();
        staat.onleesbaar = false;
        return VlakUitslag::GeenVenster;
    }
    if (blind) return blind_standaard ? VlakUitslag::BlindStandaard : VlakUitslag::Blind;
    return VlakUitslag::GeenVenster;
}

}  // namespace zindra::platform::mac
