// The flame's commands: light a round, collect it, abort it, put a carried
// flame back, skip a pause, spend credit, stop a session, take a key, and
// fetch the view model.
#include <algorithm>

#include "app/toestand/beeld.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/toestand/klok.hpp"
#include "app/basis/log.hpp"
#include "app/opdrachten/opdracht_lichamen.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "kern/bron.hpp"
#include "kern/kalender.hpp"
#include "kern/reken.hpp"
#include "kern/vlam.hpp"

namespace zindra::app::lichaam {

using kern::Fase;
using kern::Moment;

namespace {

// Strict mode holds only while the group knows a chip role.
bool strikt(const kern::Staat& s) { return s.config.strictChips && !s.knownRoles.empty(); }

// Minutes added after a key's own end before the next key, by the keys
// already taken today (at most the last row).
constexpr std::int64_t sleutel_wachttijd[] = {15, 30, 60, 120};

// Seconds left of a session, truncated toward zero and at least 0.
std::uint64_t rest_seconden(Moment eind, Moment nu) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(kern::min_sat(eind, nu) / 1000, 0));
}

}  // namespace

Uitslag start_ronde(const Opdrachtomgeving& o, const Argumenten&) {
    return o.gedeeld.verander([](Toestand& t, Moment nu) -> Uitslag {
        if (strikt(t.werkstaat.staat)) return weiger("Strikte modus: start je ronde met je chip.");
        if (t.bijwerken.stand == BijwerkStand::Installeren) return weiger("Zindra werkt zich net bij. Start je ronde zo.");
        if (!kern::ontsteek(t.werkstaat, nu)) return weiger("Er loopt al een ronde.");
        return niets();
    });
}

Uitslag haal_binnen(const Opdrachtomgeving& o, const Argumenten&) {
    return o.gedeeld.verander([](Toestand& t, Moment nu) -> Uitslag {
        if (strikt(t.werkstaat.staat)) return weiger("Strikte modus: haal je beloning op met je chip.");
        kern::tel_ronde(t.werkstaat, nu);
        return niets();
    });
}

Uitslag doof(const Opdrachtomgeving& o, const Argumenten&) {
    return o.gedeeld.verander([](Toestand& t, Moment nu) -> Uitslag {
        auto& ws = t.werkstaat;
        auto& s = ws.staat;
        // A round whose end has passed is no longer aborted: the tick that
        // follows ends it, and it waits to be collected.
        if (!kern::ronde_brandt(s, nu)) return niets();
        kern::DagSom som;
        som.a = 1;
        kern::tel_bij_dag(ws, nu, som);
        kern::Feit f;
        f.id = s.roundStartedAt ? vul("d:{}", *s.roundStartedAt) : vul("x:{}:{}", nu, kern::hex(kern::toeval(ws, nu)));
        f.dag = kern::dag_sleutel(nu, ws.tijdzone);
        f.som = som;
        ws.feiten.push_back(std::move(f));
        s.streak = 0;
        s.phase = Fase::AtHearth;
        s.roundStartedAt.reset();
        s.roundEndsAt.reset();
        s.laatsteRondeStart.reset();
        kern::meld_bericht(ws, "Ronde afgebroken. De vlam is gedoofd; de volgende brandt weer.",
                           kern::BerichtStijl::Waarschuwing);
        return niets();
    });
}

Uitslag leg_terug(const Opdrachtomgeving& o, const Argumenten&) {
    return o.gedeeld.verander([](Toestand& t, Moment) -> Uitslag {
        auto& ws = t.werkstaat;
        if (ws.staat.phase == Fase::Carried) {
            ws.staat.phase = Fase::AtHearth;
            kern::meld_bericht(ws, "Vlam teruggelegd bij de haard.", kern::BerichtStijl::Info);
        }
        return niets();
    });
}

Uitslag sla_pauze_over(const Opdrachtomgeving& o, const Argumenten&) {
    return o.gedeeld.verander([](Toestand& t, Moment nu) -> Uitslag {
        auto& s = t.werkstaat.staat;
        if (s.pauseEndsAt && *s.pauseEndsAt > nu) s.pauseEndsAt.reset();
        return niets();
    });
}

Uitslag start_scroll(const Opdrachtomgeving& o, const Argumenten& args) {
    auto minuten = args.heel_getal("minuten");
    if (!minuten) return std::unexpected(minuten.error());
    return o.gedeeld.verander([m = *minuten](Toestand& t, Moment nu) -> Uitslag {
        auto& ws = t.werkstaat;
        const auto& s = ws.staat;
        if (kern::ronde_brandt(s, nu)) return weiger("De vlam brandt. Verzilveren kan na je ronde.");
        if (kern::sessie_open(s, nu) || s.config.slotModus == kern::slot_schema)
            return weiger("Daar is nu geen tegoed voor.");
        // An absurd number of minutes saturates; the credit bounds the session anyway.
        std::int64_t n = std::min(s.tegoedSeconds, kern::maal_sat(std::max<std::int64_t>(m, 1), 60));
        if (n < kern::kleinste_plak) return weiger("Daar is nu geen tegoed voor.");
        kern::open_sessie(ws, nu, static_cast<std::uint64_t>(n));
        kern::meld_succes(ws, vul("Het slot is {} minuten open. Geniet ervan.", n / 60));
        return niets();
    });
}

Uitslag stop_scroll(const Opdrachtomgeving& o, const Argumenten&) {
    return o.gedeeld.verander([](Toestand& t, Moment nu) -> Uitslag {
        auto& ws = t.werkstaat;
        if (ws.staat.scrollEndsAt) kern::sluit_sessie(ws, nu, rest_seconden(*ws.staat.scrollEndsAt, nu));
        return niets();
    });
}

Uitslag start_sleutel(const Opdrachtomgeving& o, const Argumenten&) {
    return o.gedeeld.verander([](Toestand& t, Moment nu) -> Uitslag {
        auto& ws = t.werkstaat;
        auto& s = ws.staat;
        if (!std::holds_alternative<kern::blokkade::Geen>(kern::sleutel_blokkade(s, nu, ws.tijdzone)) ||
            kern::sessie_open(s, nu))
            return weiger("Er is nu geen sleutel te halen.");
        std::int64_t k = kern::dag_som_op(s.stats, nu, ws.tijdzone).sleutels;
        kern::DagSom som;
        som.sl = 1;
        kern::tel_bij_dag(ws, nu, som);

        std::int64_t h = std::max<std::int64_t>(s.config.sleutelMinuten, 1);
        s.scrollStartedAt = nu;
        s.scrollEndsAt = kern::plus_sat(nu, kern::maal_sat(h, kern::minuut_ms));
        kern::voeg_stempel_toe(s.sessiesGezien, nu);
        if (s.config.uitweg == kern::Uitweg::Streng) {
            std::int64_t wacht = sleutel_wachttijd[std::clamp<std::int64_t>(k, 0, 3)];
            s.volgendeSleutelVanaf = kern::plus_sat(*s.scrollEndsAt, wacht * kern::minuut_ms);
        }
        kern::Feit f;
        f.id = vul("k:{}", nu);
        f.dag = kern::dag_sleutel(nu, ws.tijdzone);
        f.som = som;
        ws.feiten.push_back(std::move(f));
        kern::meld_succes(ws, vul("Sleutel: {} minuten open.", h));
        return niets();
    });
}

Uitslag beeld(const Opdrachtomgeving& o, const Argumenten&) {
    // Only reads: no tick, no commit.
    return o.gedeeld.lees([&](const Toestand& t) -> Uitslag {
        AppContext& ctx = o.gedeeld.context();
        return beeld_naar_json(maak_beeld(t, klok_nu(ctx), ctx, o.eigenschappen));
    });
}

}  // namespace zindra::app::lichaam
