#include "app/toestand/toestand.hpp"

#include <utility>

#include "app/opslag/boek_json.hpp"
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

std::string OpslagTekst::tekst(const Toestand& t) {
    auto dagen = [](const std::map<std::string, kern::DagStats>& m) { return kern::json_schrijf(dagstats_kaart_naar_json(m)); };
    stats_.ververs(t.werkstaat.staat.stats, dagen);
    serverDagen_.ververs(t.boek.server.dagen, dagen);
    bureaublad_.ververs(t.bureaublad, [](const kern::Bureaublad& b) { return kern::json_schrijf(bureaublad_naar_json(b)); });
    basis_.ververs(t.boek.basis, [](const auto& b) { return kern::json_schrijf(basis_naar_json(b)); });

    kern::Json doc = kern::Json::object();
    doc.voeg_toe("staat", staat_naar_json(t.werkstaat.staat, MetDagen::nee));
    doc.voeg_toe("bureaublad", kern::Json());
    doc.voeg_toe("boek", boek_naar_json(t.boek, MetGroei::nee));
    doc.voeg_toe("voorkeuren", voorkeuren_naar_json(t.voorkeuren));
    const Inlas inlassen[] = {
        {{"staat", "stats"}, stats_.tekst()},
        {{"bureaublad"}, bureaublad_.tekst()},
        {{"boek", "basis"}, basis_.tekst()},
        {{"boek", "server", "dagen"}, serverDagen_.tekst()},
    };
    std::string uit;
    uit.reserve(stats_.tekst().size() + serverDagen_.tekst().size() + bureaublad_.tekst().size() +
                basis_.tekst().size() + 2048);
    schrijf_met_inlassen(doc, inlassen, uit);
    return uit;
}

}  // namespace zindra::app
