// Sending a Gecko browser's front tab to another address through its
// accessibility tree: make sure the tab is the selected one, put the address
// into the address field, confirm it with the browser's own suggestion row or
// the Return key, and wait until the tab shows the new address. One second
// in all.
#include <algorithm>
#include <cstdio>
#include <variant>

#include "kern/json.hpp"
#include "kern/procent.hpp"
#include "platform/browser.hpp"
#include "platform/mac/gecko.hpp"
#include "platform/mac/gecko_zoek.hpp"
#include "platform/tekst.hpp"

namespace zindra::platform::mac {

namespace {

using namespace std::chrono_literals;

constexpr auto poll = 15ms;
constexpr std::uint16_t toets_return = 36;

// Why a step failed: a fixed text or an accessibility failure.
using VerlegFout = std::variant<std::string, ToegangFout>;
template <class T>
using Verleg = std::expected<T, VerlegFout>;

// Built in place: moving the variant in trips a false uninitialised-value warning of GCC 12.
std::unexpected<VerlegFout> faal(std::string tekst) { return std::unexpected<VerlegFout>(std::in_place, std::move(tekst)); }
std::unexpected<VerlegFout> faal(ToegangFout f) { return std::unexpected<VerlegFout>(std::in_place, f); }

std::string als_tekst(const VerlegFout& f) {
    if (auto t = std::get_if<std::string>(&f)) return *t;
    const auto& a = std::get<ToegangFout>(f);
    switch (a.soort) {
        case ToegangFout::Stil: return "de browser antwoordt niet";
        case ToegangFout::Ongeldig: return "de pagina veranderde tijdens het verleggen";
        case ToegangFout::GeenToegang: return "geen toestemming om in deze browser mee te kijken";
        case ToegangFout::Geweigerd: break;
    }
    return "de browser nam de opdracht niet aan (fout " + std::to_string(a.code) + ")";
}

bool is_ongeldig(const ToegangFout& f) { return f.soort == ToegangFout::Ongeldig; }

Moment sinds(Moment nu, Moment toen) { return std::max(nu - toen, Moment{0}); }

// The host of an address: after "://", before the path, without the user
// part, and without the port unless it is a bracketed literal.
std::string_view host_van(std::string_view adres) {
    auto schema = adres.find("://");
    if (schema == std::string_view::npos) return {};
    auto rest = adres.substr(schema + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    if (rest.starts_with('[')) return rest;
    return rest.substr(0, rest.find(':'));
}

bool druk_return(Macbureaublad& p, std::int32_t pid) {
    if (!p.toegang.mag_toetsen_sturen()) return false;
    return p.toegang.stuur_toets(pid, toets_return, Toegang::Toetsslag::Neer) &&
           p.toegang.stuur_toets(pid, toets_return, Toegang::Toetsslag::Op);
}

// Walks up from `van` at most 80 steps; true when it meets `doel`.
Toegangs<bool> ligt_in(Toegang& t, Element van, Element doel) {
    Element huidig = van;
    for (int stap = 0; stap < 80; ++stap) {
        if (huidig == doel) return true;
        auto r = lees_rol_ouder(t, huidig);
        if (!r) {
            if (is_ongeldig(r.error())) return false;
            return std::unexpected(r.error());
        }
        if (!r->ouder) return false;
        huidig = *r->ouder;
    }
    return huidig == doel;
}

// A tab that fills less than 95 % of the panel stands beside another (a
// split view): it is pressed and must then become the selected one.
Verleg<void> kies_tabblad(Macbureaublad& p, Element app, const GeckoVenster& v, Element pagina, Element tabblad,
                          Element balk, std::string_view huidig_adres) {
    Toegang& t = p.toegang;
    auto tab = lees_kader(t, tabblad);
    if (!tab) return faal(tab.error());
    if (!*tab) return {};
    auto vlak = lees_kader(t, v.paginavlak);
    if (!vlak) return faal(vlak.error());
    Kader paneel = vlak->value_or(v.kader);
    if (paneel.breedte <= 0 || paneel.hoogte <= 0 ||
        ((*tab)->breedte >= 0.95 * paneel.breedte && (*tab)->hoogte >= 0.95 * paneel.hoogte))
        return {};
    if (auto d = druk_knop(t, tabblad); !d && d.error().soort == ToegangFout::Stil) return faal(d.error());
    auto host = klein_ascii(host_van(huidig_adres));
    auto limiet = monotone_tijd(p) + 250ms;
    for (;;) {
        auto focus = lees_vensterdeel(t, app, Vensterdeel::FocusElement);
        if (!focus) return faal(focus.error());
        if (*focus) {
            auto binnen = ligt_in(t, **focus, pagina);
            if (!binnen) return faal(binnen.error());
            if (*binnen) return {};
        }
        if (!host.empty()) {
            auto veld = lees_tekst(t, balk, Tekstveld::Waarde);
            if (!veld) return faal(veld.error());
            if (klein_ascii(veld->value_or("")).find(host) != std::string::npos) return {};
        }
        if (monotone_tijd(p) > limiet) return faal("het tabblad staat naast een ander en liet zich niet kiezen");
        p.tijd.slaap(poll);
    }
}

// Sets the field; sets it again (three times at most) only when something
// else changed the field in between.
Verleg<void> zet_adres(Macbureaublad& p, Element balk, std::string_view adres, Moment einde) {
    Toegang& t = p.toegang;
    auto vorige = lees_tekst(t, balk, Tekstveld::Waarde);
    if (!vorige) return faal(vorige.error());
    if (auto z = zet_waarde(t, balk, adres); !z) return faal(z.error());
    auto limiet = std::min(monotone_tijd(p) + 250ms, einde);
    std::optional<std::string> eerder = std::move(*vorige);
    int keer = 1;
    for (;;) {
        p.tijd.slaap(poll);
        auto waarde = lees_tekst(t, balk, Tekstveld::Waarde);
        if (!waarde) return faal(waarde.error());
        if (*waarde == adres) return {};
        if (keer < 3 && *waarde != eerder) {
            if (auto z = zet_waarde(t, balk, adres); !z) return faal(z.error());
            ++keer;
            eerder = std::move(*waarde);
        }
        if (monotone_tijd(p) > limiet) return faal("de adresbalk nam het adres niet over");
    }
}

// The address as a suggestion row shows it: percent-decoded where that gives
// printable UTF-8, folded to lower case.
std::string rij_doel(std::string_view adres) {
    std::string uit = kern::procent_decodeer(adres, {.neem = [](unsigned char b) { return b >= 0x20 && b != 0x7F; }});
    if (kern::herstel_utf8(uit) != uit) uit = std::string(adres);
    return klein_ascii(uit);
}

bool rij_past(std::string_view rijtekst, std::string_view adres) {
    constexpr std::string_view streep = "\xE2\x80\x94";  // an em dash
    std::string doel = rij_doel(adres);
    auto schema = doel.find("://");
    std::string kaal = schema == std::string::npos ? doel : doel.substr(schema + 3);
    std::vector<std::string> kandidaten;
    for (auto k : {doel, kaal}) {
        if (k.ends_with('/')) k.pop_back();
        kandidaten.push_back(std::move(k));
    }
    std::size_t begin = 0;
    while (begin <= rijtekst.size()) {
        auto eind = rijtekst.find('\n', begin);
        std::string_view ruw = rijtekst.substr(begin, eind == std::string_view::npos ? std::string_view::npos : eind - begin);
        begin = eind == std::string_view::npos ? rijtekst.size() + 1 : eind + 1;
        if (ruw.ends_with('\r')) ruw.remove_suffix(1);
        std::string regel = klein_ascii(trim_wit(ruw));
        for (const auto& k : kandidaten) {
            std::string_view r = regel;
            if (r.starts_with(k)) {
                auto na = r.substr(k.size());
                if (na.starts_with('/')) na.remove_prefix(1);
                na = trim_wit(na);
                if (na.empty() || na.starts_with(streep)) return true;
            }
            std::string_view zonder = r;
            if (zonder.ends_with('/')) zonder.remove_suffix(1);
            if (zonder.ends_with(k)) {
                auto voor = trim_wit(zonder.substr(0, zonder.size() - k.size()));
                if (voor.empty() || voor.ends_with(streep)) return true;
            }
        }
    }
    return false;
}

// Prefers the browser's own suggestion row for the typed address; the Return
// key is the fallback.
Verleg<void> bevestig_adres(Macbureaublad& p, Element app, std::int32_t pid, Element balk, std::string_view adres,
                            Moment einde) {
    Toegang& t = p.toegang;
    auto limiet = std::min(monotone_tijd(p) + 450ms, einde);
    std::optional<Element> lijst;
    bool meteen_return = false;
    while (!meteen_return) {
        if (!lijst) {
            Element huidig = balk;
            for (int i = 0; i < 4; ++i) {
                auto r = lees_rol_ouder(t, huidig);
                if (!r) return faal(r.error());
                if (!r->ouder) break;
                huidig = *r->ouder;
                auto id = lees_tekst(t, huidig, Tekstveld::DomId);
                if (!id) return faal(id.error());
                if (*id == "urlbar") {
                    auto z = zoek_dom_id(t, huidig, "urlbar-results", 3, 120);
                    if (!z) return faal(z.error());
                    lijst = z->element;
                    break;
                }
            }
        }
        if (lijst) {
            auto rijen = lees_rol_id_kinderen(t, *lijst);
            if (!rijen) {
                if (!is_ongeldig(rijen.error())) return faal(rijen.error());
                lijst.reset();
            } else if (!rijen->kinderen.empty()) {
                Element rij = rijen->kinderen.front();
                std::string tekst;
                bool gelezen = true;
                for (auto veld : {Tekstveld::Titel, Tekstveld::Beschrijving, Tekstveld::Waarde}) {
                    auto r = lees_tekst(t, rij, veld);
                    if (!r) {
                        if (!is_ongeldig(r.error())) return faal(r.error());
                        gelezen = false;
                        break;
                    }
                    if (*r) tekst += **r + "\n";
                }
                if (gelezen && rij_past(tekst, adres)) {
                    auto d = druk_knop(t, rij);
                    if (d) return {};
                    switch (d.error().soort) {
                        case ToegangFout::Ongeldig: break;
                        case ToegangFout::Geweigerd: meteen_return = true; break;
                        default: return faal(d.error());
                    }
                }
            }
        }
        if (meteen_return || monotone_tijd(p) >= limiet) break;
        p.tijd.slaap(poll);
    }
    auto focus = lees_vensterdeel(t, app, Vensterdeel::FocusElement);
    if (!focus) return faal(focus.error());
    auto veld = lees_tekst(t, balk, Tekstveld::Waarde);
    if (!veld) return faal(veld.error());
    if (*focus == balk && *veld == adres && druk_return(p, pid)) return {};
    return faal("het adres staat in de adresbalk maar liet zich niet bevestigen");
}

// Arrived: the tab shows the address, or left the old address for another
// web address.
Toegangs<bool> wacht_op_aankomst(Macbureaublad& p, Moment einde, Element tabblad, std::string_view huidig_adres,
                                 std::string_view adres) {
    Toegang& t = p.toegang;
    for (;;) {
        auto pagina = zoek_webpagina(t, tabblad);
        if (!pagina) return std::unexpected(pagina.error());
        if (*pagina) {
            auto tekst = lees_tekst(t, **pagina, Tekstveld::Url);
            if (!tekst && !is_ongeldig(tekst.error())) return std::unexpected(tekst.error());
            if (tekst && *tekst) {
                const auto& a = **tekst;
                if (zelfde_adres(a, adres)) return true;
                if (is_webadres(a) && !zelfde_adres(a, huidig_adres)) return true;
            }
        }
        if (monotone_tijd(p) >= einde) return false;
        p.tijd.slaap(poll);
    }
}

// The page in view: the one the last read found, when that read is recent
// and it is still in view; otherwise whatever the probes find now.
Verleg<PaginaVondst> kies_pagina(Macbureaublad& p, Element app, GeckoVenster& v, const std::optional<LaatstePagina>& laatste) {
    Toegang& t = p.toegang;
    bool vers = laatste && sinds(monotone_tijd(p), laatste->gelezen_op) <= 3s && laatste->paginavlak == v.paginavlak;
    if (!vers) {
        auto r = wijs_aan(t, app, v);
        if (!r) return faal(r.error());
        if (!*r || !(*r)->adres) return faal("er is geen pagina om te verleggen");
        return std::move(**r);
    }
    auto dezelfde = [&](const std::optional<PaginaVondst>& r) { return r && r->adres && r->pagina == laatste->pagina; };
    for (std::uint8_t i = 0; i < 4; ++i) {
        auto r = peil_punt(t, app, v, static_cast<std::uint8_t>((laatste->peiling + i) % 4));
        if (!r) return faal(r.error());
        if (dezelfde(*r)) return std::move(**r);
    }
    auto r = via_focus(t, app, v);
    if (!r) return faal(r.error());
    if (dezelfde(*r)) return std::move(**r);
    return faal("het tabblad waar het om ging is niet meer te zien");
}

// The kept address field while it still is one; else a fresh search.
Verleg<Element> vind_adresbalk(Toegang& t, GeckoVenster& v) {
    if (v.adresbalk) {
        auto id = lees_tekst(t, *v.adresbalk, Tekstveld::DomId);
        if (!id && !is_ongeldig(id.error())) return faal(id.error());
        if (id && *id == "urlbar-input") return *v.adresbalk;
    }
    auto z = zoek_dom_id(t, v.venster, "urlbar-input", 8, 1500);
    if (!z) return faal(z.error());
    v.adresbalk = z->element;
    if (!z->element) return faal("de adresbalk van de browser is niet te vinden");
    return *z->element;
}

Verleg<void> verleg_in_staat(Macbureaublad& p, Element app, std::int32_t pid, GeckoStaat& staat,
                             const std::optional<LaatstePagina>& laatste, std::string_view adres, Moment einde) {
    auto vlak = vind_paginavlak(p, app, staat);
    if (!vlak) return faal(vlak.error());
    if (*vlak != VlakUitslag::Gevonden || !staat.venster) return faal("de browser heeft geen venster met tabbladen open");
    GeckoVenster& v = *staat.venster;
    auto gekozen = kies_pagina(p, app, v, laatste);
    if (!gekozen) return std::unexpected(gekozen.error());
    std::string huidig = *gekozen->adres;
    if (zelfde_adres(huidig, adres)) return {};
    auto balk = vind_adresbalk(p.toegang, v);
    if (!balk) return std::unexpected(balk.error());

    Moment t0 = monotone_tijd(p);
    if (auto r = kies_tabblad(p, app, v, gekozen->pagina, gekozen->tabblad, *balk, huidig); !r) return r;
    Moment t1 = monotone_tijd(p);
    if (auto r = zet_adres(p, *balk, adres, einde); !r) return r;
    Moment t2 = monotone_tijd(p);
    if (auto r = bevestig_adres(p, app, pid, *balk, adres, einde); !r) return r;
    Moment t3 = monotone_tijd(p);
    auto aangekomen = wacht_op_aankomst(p, einde, gekozen->tabblad, huidig, adres);
    if (!aangekomen) return faal(aangekomen.error());
    Moment t4 = monotone_tijd(p);
    p.log(LogNiveau::Debug, doel_gecko,
          "verleggen: tabblad kiezen " + duur_tekst(sinds(t1, t0)) + ", adres zetten " + duur_tekst(sinds(t2, t1)) +
              ", bevestigen " + duur_tekst(sinds(t3, t2)) + ", aankomen " + duur_tekst(sinds(t4, t3)));
    if (!*aangekomen) return faal("het tabblad is niet binnen de tijd op het nieuwe adres aangekomen");
    return {};
}

}  // namespace

std::string duur_tekst(std::chrono::nanoseconds d) {
    auto ns = static_cast<std::uint64_t>(std::max<std::int64_t>(d.count(), 0));
    struct Eenheid {
        std::uint64_t grootte;
        const char* naam;
    };
    for (auto e : {Eenheid{1'000'000'000, "s"}, Eenheid{1'000'000, "ms"}, Eenheid{1'000, "\xC2\xB5s"}}) {
        if (ns < e.grootte) continue;
        std::string uit = std::to_string(ns / e.grootte);
        if (auto rest = ns % e.grootte) {
            std::string breuk = std::to_string(rest);
            breuk.insert(0, std::to_string(e.grootte).size() - 1 - breuk.size(), '0');
            while (breuk.ends_with('0')) breuk.pop_back();
            uit += "." + breuk;
        }
        return uit + e.naam;
    }
    return std::to_string(ns) + "ns";
}

std::expected<void, std::string> verleg_gecko(Macbureaublad& p, const LopendeApp& app, std::string_view adres) {
    if (!vind_lopende_app(p.werkruimte, app)) return std::unexpected("de browser draait niet meer");
    if (!p.toegang.vertrouwd(Vragen::Niet)) return std::unexpected("geen toestemming om in deze browser mee te kijken");
    if (app.pid < 0) return std::unexpected("de browser is niet te bereiken");
    zet_wachttijd(p);
    auto app_el = p.toegang.app_element(app.pid);
    if (!app_el) return std::unexpected("de browser is niet te bereiken");
    auto staat = p.gecko.neem_staat(app);
    auto einde = monotone_tijd(p) + 1s;
    auto laatste = std::exchange(staat.laatste_pagina, std::nullopt);  // it serves one redirect at most
    auto r = verleg_in_staat(p, *app_el, app.pid, staat, laatste, adres, einde);
    p.gecko.leg_staat_terug(app, std::move(staat));
    if (!r) return std::unexpected(als_tekst(r.error()));
    return {};
}

}  // namespace zindra::platform::mac
