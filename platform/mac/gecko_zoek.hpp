// Finding the front tab of a Gecko browser through its accessibility tree:
// the browser's window, inside it the tab panel ("tabbrowser-tabpanels"), and
// inside the panel the page on screen (an "AXWebArea"). The readers below
// read one or a few attributes; the walks are breadth-first and bounded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mac/gecko_staat.hpp"
#include "platform/mac/macbureaublad.hpp"
#include "platform/mac/toegang.hpp"

namespace zindra::platform::mac {

// The monotonic clock of this desktop.
Moment monotone_tijd(Macbureaublad& p);
// Sets the messaging time-out of one second, once for this desktop.
void zet_wachttijd(Macbureaublad& p);

// Readers.
enum class Vensterdeel : std::uint8_t { FocusVenster = 0, HoofdVenster = 1, FocusElement = 2 };
Toegangs<std::optional<Element>> lees_vensterdeel(Toegang& t, Element app, Vensterdeel deel);
Toegangs<std::vector<Element>> lees_vensters(Toegang& t, Element app);
Toegangs<bool> is_geminimaliseerd(Toegang& t, Element venster);
struct Zichtbaarheid {
    bool verborgen = false;
    bool vooraan = false;
};
Toegangs<Zichtbaarheid> lees_zichtbaarheid(Toegang& t, Element app);
struct RolIdKinderen {
    std::optional<std::string> rol;
    std::optional<std::string> dom_id;
    std::vector<Element> kinderen;
};
Toegangs<RolIdKinderen> lees_rol_id_kinderen(Toegang& t, Element e);
struct RolOuder {
    std::optional<std::string> rol;
    std::optional<Element> ouder;
};
Toegangs<RolOuder> lees_rol_ouder(Toegang& t, Element e);
enum class Tekstveld : std::uint8_t { Subrol = 0, DomId = 1, Url = 2, Waarde = 3, Titel = 4, Beschrijving = 5 };
Toegangs<std::optional<std::string>> lees_tekst(Toegang& t, Element e, Tekstveld welk);
Toegangs<std::optional<Kader>> lees_kader(Toegang& t, Element e);
Toegangs<std::optional<Element>> element_onder(Toegang& t, Element app, double x, double y);
// Asks the browser for its full interface ("AXEnhancedUserInterface").
Toegangs<void> zet_verrijkt(Toegang& t, Element app);

// Walks.
Toegangs<std::optional<Element>> zoek_webpagina(Toegang& t, Element start);
struct DomVondst {
    std::optional<Element> element;
    bool zag_dom = false;
};
Toegangs<DomVondst> zoek_dom_id(Toegang& t, Element wortel, std::string_view id, std::uint8_t max_diepte,
                                std::size_t max_bezoek);

// A page found in the panel: its address (none when "AXURL" has no value),
// the page and the panel's child that holds it, and the probe point.
struct PaginaVondst {
    std::optional<std::string> adres;
    Element pagina;
    Element tabblad;
    std::uint8_t punt = peiling_focus;
};
using Paginazoek = Toegangs<std::optional<PaginaVondst>>;

Paginazoek klim_naar_pagina(Toegang& t, GeckoVenster& venster, std::uint8_t slot, Element raak);
Paginazoek peil_punt(Toegang& t, Element app, GeckoVenster& venster, std::uint8_t punt);
Paginazoek wijs_aan(Toegang& t, Element app, GeckoVenster& venster);
Paginazoek via_focus(Toegang& t, Element app, GeckoVenster& venster);

enum class VlakUitslag : std::uint8_t { Gevonden, GeenVenster, BlindStandaard, Blind };
Toegangs<VlakUitslag> vind_paginavlak(Macbureaublad& p, Element app, GeckoStaat& staat);

}  // namespace zindra::platform::mac
