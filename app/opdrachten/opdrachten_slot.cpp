// The lock's settings: the settings as a whole, the safety net, a clean slate
// and where the lock applies on this computer. Tightening never waits;
// loosening waits for the round and the vault.
#include "app/opslag/bestand.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/opdrachten/opdracht_lichamen.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "kern/kalender.hpp"
#include "kern/reken.hpp"
#include "kern/secties.hpp"
#include "kern/vlam.hpp"

namespace zindra::app::lichaam {

using kern::Moment;

namespace {

constexpr std::int64_t vangnet_bedenktijd = 86'400'000;  // ms


std::expected<kern::Configuratie, std::string> lees_config(const kern::Json& w) {
    auto r = configuratie_uit_json(w);
    if (!r) return std::unexpected(r.error());
    return std::move(*r);
}

std::expected<Bereik, std::string> lees_bereik_argument(const kern::Json& w) {
    auto r = bereik_uit_json(w);
    if (!r) return std::unexpected(r.error());
    return *r;
}

}  // namespace

std::optional<std::string_view> vast_tekst(const kern::Werkstaat& ws, Moment nu) {
    switch (waarom_vast(ws, nu)) {
        case vast_ronde: return tekst_vast_ronde;
        case vast_kluis: return tekst_vast_kluis;
        default: return std::nullopt;
    }
}

Uitslag wijzig_config(const Opdrachtomgeving& o, const Argumenten& args) {
    auto arg = args.met("config", lees_config);
    if (!arg) return std::unexpected(arg.error());
    return o.gedeeld.verander([nieuw = std::move(*arg)](Toestand& t, Moment nu) mutable -> Uitslag {
        auto& ws = t.werkstaat;
        const kern::Configuratie& oud = ws.staat.config;
        // The net goes off only through its own 24-hour request.
        if (oud.vangnet) nieuw.vangnet = true;
        // A shut vault keeps its own settings; the rest may still change.
        if (kern::kluis_is_dicht(ws.staat, nu, ws.tijdzone)) {
            nieuw.slotModus = oud.slotModus;
            nieuw.tijdvakken = oud.tijdvakken;
            nieuw.uitweg = oud.uitweg;
            nieuw.sleutelMinuten = oud.sleutelMinuten;
        }
        kern::begrens_config(nieuw);
        // A session open across a change of mode is closed as the old mode
        // would close it, so a free key never turns into credit and a paid
        // slice gives its rest back.
        if (nieuw.slotModus != oud.slotModus && kern::sessie_open(ws.staat, nu))
            kern::sluit_sessie_onder_modus(ws, oud.slotModus, nu);
        if (nieuw != ws.staat.config) ws.staat.config = std::move(nieuw);
        return niets();
    });
}

Uitslag vangnet_aan(const Opdrachtomgeving& o, const Argumenten&) {
    return o.gedeeld.verander([](Toestand& t, Moment) -> Uitslag {
        t.werkstaat.staat.config.vangnet = true;
        t.werkstaat.staat.vangnetUitVanaf.reset();
        return niets();
    });
}

Uitslag vangnet_uit_aanvragen(const Opdrachtomgeving& o, const Argumenten&) {
    return o.gedeeld.verander([](Toestand& t, Moment nu) -> Uitslag {
        auto& s = t.werkstaat.staat;
        if (s.config.vangnet && !s.vangnetUitVanaf) s.vangnetUitVanaf = kern::plus_sat(nu, vangnet_bedenktijd);
        return niets();
    });
}

Uitslag vangnet_uit_annuleren(const Opdrachtomgeving& o, const Argumenten&) {
    return o.gedeeld.verander([](Toestand& t, Moment) -> Uitslag {
        t.werkstaat.staat.vangnetUitVanaf.reset();
        return niets();
    });
}

Uitslag schone_lei(const Opdrachtomgeving& o, const Argumenten&) {
    return o.gedeeld.verander([](Toestand& t, Moment nu) -> Uitslag {
        auto& ws = t.werkstaat;
        if (auto tekst = vast_tekst(ws, nu)) return weiger(*tekst);
        kern::Staat vers;
        vers.config = std::move(ws.staat.config);
        vers.knownRoles = std::move(ws.staat.knownRoles);
        ws.staat = std::move(vers);
        ws.feiten.clear();
        ws.gevolgen.emplace_back(std::in_place_type<kern::SchoneLei>);
        kern::meld_bericht(ws, "Schone lei. De vlam wacht op je eerste ronde.", kern::BerichtStijl::Info);
        return niets();
    });
}

Uitslag zet_bereik(const Opdrachtomgeving& o, const Argumenten& args) {
    auto bereik = args.met("bereik", lees_bereik_argument);
    if (!bereik) return std::unexpected(bereik.error());
    return o.gedeeld.verander([b = *bereik](Toestand& t, Moment nu) -> Uitslag {
        // Narrowing the lock to rounds loosens it.
        if (b == Bereik::Ronde && t.voorkeuren.bereik == Bereik::Altijd)
            if (auto tekst = vast_tekst(t.werkstaat, nu)) return weiger(*tekst);
        t.voorkeuren.bereik = b;
        return niets();
    });
}

}  // namespace zindra::app::lichaam
