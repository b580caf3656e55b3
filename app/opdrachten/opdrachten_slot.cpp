// The lock's settings: the settings as a whole, the safety net, a clean slate
// and where the lock applies on this computer. Tightening never waits;
// loosening waits for the round and the vault.
#include "app/opslag/bestand.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/opdrachten/opdracht_lichamen.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "kern/instellingen.hpp"

namespace zindra::app::opdrachten::lichaam {

using kern::Moment;

namespace {

// Gives the parser the form that args.met expects, with the error as plain text. The configuration
// is moved out of the result instead of copied.
std::expected<kern::Configuratie, std::string> lees_config(const kern::Json& w) {
    auto r = opslag::configuratie_uit_json(w);
    if (!r) return std::unexpected(r.error());
    return std::move(*r);
}

std::expected<opslag::Bereik, std::string> lees_bereik_argument(const kern::Json& w) {
    auto r = opslag::bereik_uit_json(w);
    if (!r) return std::unexpected(r.error());
    return *r;
}

}  // namespace

// Nothing returned means that loosening is allowed now; a text is the refusal to show. Call it
// inside verander with the nu given there, as the callers do, so that the answer still holds when
// the change is made.
std::optional<std::string_view> vast_tekst(const kern::Werkstaat& ws, Moment nu) {
    switch (toestand::waarom_vast(ws, nu)) {
        case toestand::WaaromVast::Ronde: return tekst_vast_ronde;
        case toestand::WaaromVast::Kluis: return tekst_vast_kluis;
        // Every other outcome counts as free. A new reason to hold the lock needs its own case
        // above, or it would hold nothing.
        default: return std::nullopt;
    }
}

// Refuses nothing itself once the argument has been read: the whole configuration goes to
// kern::wijzig_config together with nu.
Uitslag wijzig_config(const Opdrachtomgeving& o, const Argumenten& args) {
    auto arg = args.met("config", lees_config);
    if (!arg) return std::unexpected(arg.error());
    // The lambda is mutable because it gives its copy of the configuration away, so it can serve
    // for one run only.
    return o.gedeeld.verander([nieuw = std::move(*arg)](toestand::Toestand& t, Moment nu) mutable -> Uitslag {
        kern::wijzig_config(t.werkstaat, std::move(nieuw), nu);
        return niets();
    });
}

Uitslag vangnet_aan(const Opdrachtomgeving& o, const Argumenten&) {
    return o.gedeeld.verander([](toestand::Toestand& t, Moment) -> Uitslag {
        kern::vangnet_aan(t.werkstaat.staat);
        return niets();
    });
}

// Files a request stamped with nu instead of clearing the safety net here; vangnet_uit_annuleren
// withdraws it.
Uitslag vangnet_uit_aanvragen(const Opdrachtomgeving& o, const Argumenten&) {
    return o.gedeeld.verander([](toestand::Toestand& t, Moment nu) -> Uitslag {
        kern::vraag_vangnet_uit(t.werkstaat.staat, nu);
        return niets();
    });
}

Uitslag vangnet_uit_annuleren(const Opdrachtomgeving& o, const Argumenten&) {
    return o.gedeeld.verander([](toestand::Toestand& t, Moment) -> Uitslag {
        kern::annuleer_vangnet_uit(t.werkstaat.staat);
        return niets();
    });
}

// Wiping the state would also wipe a running round or the vault's hold, hence the same check as
// for taking something off the lists.
Uitslag schone_lei(const Opdrachtomgeving& o, const Argumenten&) {
    return o.gedeeld.verander([](toestand::Toestand& t, Moment nu) -> Uitslag {
        if (auto tekst = vast_tekst(t.werkstaat, nu)) return weiger(*tekst);
        kern::schone_lei(t.werkstaat);
        return niets();
    });
}

// Only the step from Altijd to Ronde can be refused. During a round, Ronde to Altijd goes through,
// and so does Ronde to Ronde, which changes nothing.
Uitslag zet_bereik(const Opdrachtomgeving& o, const Argumenten& args) {
    auto bereik = args.met("bereik", lees_bereik_argument);
    if (!bereik) return std::unexpected(bereik.error());
    return o.gedeeld.verander([b = *bereik](toestand::Toestand& t, Moment nu) -> Uitslag {
        // Narrowing the lock to rounds loosens it.
        if (b == opslag::Bereik::Ronde && t.voorkeuren.bereik == opslag::Bereik::Altijd)
            if (auto tekst = vast_tekst(t.werkstaat, nu)) return weiger(*tekst);
        t.voorkeuren.bereik = b;
        return niets();
    });
}

}  // namespace zindra::app::opdrachten::lichaam
