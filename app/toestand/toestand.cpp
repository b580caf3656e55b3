#include "app/toestand/toestand.hpp"

#include <utility>

#include "app/toestand/klok.hpp"

namespace zindra::app {

Toestand toestand_uit(Bestand bestand, Paden paden) {
    Toestand t;
    t.werkstaat.staat = std::move(bestand.staat);
    t.werkstaat.tijdzone = kern::Tijdzone::lokaal();
    t.werkstaat.gekoppeld = false;
    t.boek = std::move(bestand.boek);
    t.bureaublad = std::move(bestand.bureaublad);
    t.voorkeuren = std::move(bestand.voorkeuren);
    t.paden = std::move(paden);
    return t;
}

Toestand start_toestand(Geladen geladen, AppContext& ctx) {
    herstel_klok(ctx, geladen.bestand.boek);
    return toestand_uit(std::move(geladen.bestand), std::move(geladen.paden));
}

Bestand bestand_van(const Toestand& t) {
    return Bestand{t.werkstaat.staat, t.bureaublad, t.boek, t.voorkeuren};
}

std::string opslag_tekst(const Toestand& t) {
    return kern::json_schrijf(bestand_naar_json(t.werkstaat.staat, t.bureaublad, t.boek, t.voorkeuren));
}

}  // namespace zindra::app
