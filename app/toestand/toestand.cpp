/*
 * Moves the application's state between the stored document and memory. At start the loaded
 * document is taken apart into a Toestand; for saving, the state is written out again, in one go
 * by opslag_tekst or piecewise by OpslagTekst. There ververs must run first: it renews the kept
 * parts and the skeleton around them, and delen and tekst then read from those.
 */
#include "app/toestand/toestand.hpp"

#include <utility>

#include "app/opslag/boek_json.hpp"
#include "app/toestand/klok.hpp"

namespace zindra::app::toestand {

Toestand toestand_uit(opslag::Bestand bestand, opslag::Paden paden) {
    Toestand t;
    t.werkstaat.staat = std::move(bestand.staat);
    // The time zone comes from this computer and gekoppeld starts as false; neither is taken from
    // the document.
    t.werkstaat.tijdzone = kern::Tijdzone::lokaal();
    t.werkstaat.gekoppeld = false;
    t.boek = std::move(bestand.boek);
    t.bureaublad = std::move(bestand.bureaublad);
    t.voorkeuren = std::move(bestand.voorkeuren);
    t.paden = std::move(paden);
    return t;
}

Toestand start_toestand(opslag::Geladen geladen, basis::AppContext& ctx) {
    // This has to come before the next line, which moves the document, ledger included, out of
    // geladen.
    herstel_klok(ctx, geladen.bestand.boek);
    return toestand_uit(std::move(geladen.bestand), std::move(geladen.paden));
}

opslag::Bestand bestand_van(const Toestand& t) {
    return opslag::Bestand{t.werkstaat.staat, t.bureaublad, t.boek, t.voorkeuren};
}

std::string opslag_tekst(const Toestand& t) {
    return kern::json_schrijf(opslag::bestand_naar_json(t.werkstaat.staat, t.bureaublad, t.boek, t.voorkeuren));
}

bool OpslagTekst::ververs(const Toestand& t) {
    // Every part is brought up to date, whatever the others did.
    bool anders = stats_.ververs(t.werkstaat.staat.stats);
    // The right side of |= runs even when anders is already true. With a short-circuiting || a
    // later part could keep its old text and be written out stale.
    anders |= serverDagen_.ververs(t.boek.server.dagen);
    anders |= bureaublad_.ververs(t.bureaublad, [](const kern::Bureaublad& b) { return kern::json_schrijf(opslag::bureaublad_naar_json(b)); });
    anders |= basis_.ververs(t.boek.basis, [](const auto& b) { return kern::json_schrijf(opslag::basis_naar_json(b)); });

    kern::Json doc = kern::Json::object();
    doc.voeg_toe("staat", opslag::staat_naar_json(t.werkstaat.staat, opslag::MetDagen::Nee));
    // Only the key matters here: the null is not written, as the skeleton leaves a hole in its
    // place.
    doc.voeg_toe("bureaublad", kern::Json());
    doc.voeg_toe("boek", opslag::boek_naar_json(t.boek, opslag::MetGroei::Nee));
    doc.voeg_toe("voorkeuren", opslag::voorkeuren_naar_json(t.voorkeuren));
    // The order follows the members of doc and sets the part numbers used by the switch in delen:
    // 0 stats, 1 bureaublad, 2 basis, 3 the server's days. Change both together.
    static const std::vector<std::string_view> paden[] = {
        {"staat", "stats"}, {"bureaublad"}, {"boek", "basis"}, {"boek", "server", "dagen"}};
    // The swap keeps the last skeleton for the comparison below, while the one before it is
    // overwritten.
    std::swap(skelet_, vorigSkelet_);
    schrijf_skelet(doc, paden, skelet_);
    delenGeldig_ = false;  // they may point into the skeleton just replaced
    // Comparing skeletons catches a change outside the four kept parts, such as one in voorkeuren.
    anders |= !gebouwd_ || skelet_ != vorigSkelet_;
    gebouwd_ = true;
    return anders;
}

std::span<const std::string_view> OpslagTekst::delen() {
    if (delenGeldig_) return delen_;
    delen_.clear();
    skelet_delen(
        skelet_,
        [&](std::size_t deel, std::vector<std::string_view>& uit) {
            switch (deel) {
                case 0: stats_.delen_in(uit); break;
                case 1: uit.emplace_back(bureaublad_.tekst()); break;
                case 2: uit.emplace_back(basis_.tekst()); break;
                default: serverDagen_.delen_in(uit); break;
            }
        },
        delen_);
    delenGeldig_ = true;
    return delen_;
}

std::string OpslagTekst::tekst() {
    std::string uit;
    std::size_t lengte = 0;
    for (std::string_view d : delen()) lengte += d.size();
    uit.reserve(lengte);
    // This second call returns the pieces already gathered for the length count, so the reserved
    // size fits exactly what is appended.
    for (std::string_view d : delen()) uit += d;
    return uit;
}

}  // namespace zindra::app::toestand
