// The flame's commands: light a round, collect it, abort it, put a carried
// flame back, skip a pause, spend credit, stop a session, take a key, and
// fetch the view model.
#include "app/toestand/beeld.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/toestand/klok.hpp"
#include "app/basis/log.hpp"
#include "app/opdrachten/opdracht_lichamen.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "kern/vlam.hpp"

namespace zindra::app::opdrachten::lichaam {

using kern::Moment;

namespace {

// Strict mode holds only while the group knows a chip role.
bool strikt(const kern::Staat& s) { return s.config.strictChips && !s.knownRoles.empty(); }

}  // namespace

// Three refusals, tried in order: strict mode, an installation in progress, and a round that is
// already there. When several apply, the user reads only the first.
Uitslag start_ronde(const Opdrachtomgeving& o, const Argumenten&) {
    return o.gedeeld.verander([](toestand::Toestand& t, Moment nu) -> Uitslag {
        if (strikt(t.werkstaat.staat)) return weiger("Strikte modus: start je ronde met je chip.");
        // Looked at in the same change that lights the round, so the updater's recorded stand
        // cannot move to Installeren between this check and ontsteek.
        if (t.bijwerken.stand == toestand::BijwerkStand::Installeren) return weiger("Zindra werkt zich net bij. Start je ronde zo.");
        if (!kern::ontsteek(t.werkstaat, nu)) return weiger("Er loopt al een ronde.");
        return niets();
    });
}

// Strict mode guards both ends of a round: the same test that blocks start_ronde blocks collecting
// here. Otherwise the counting is left to kern::tel_ronde, and the command answers without a
// value.
Uitslag haal_binnen(const Opdrachtomgeving& o, const Argumenten&) {
    return o.gedeeld.verander([](toestand::Toestand& t, Moment nu) -> Uitslag {
        if (strikt(t.werkstaat.staat)) return weiger("Strikte modus: haal je beloning op met je chip.");
        kern::tel_ronde(t.werkstaat, nu);
        return niets();
    });
}

// No strict check here, unlike starting and collecting: a round can be aborted without the chip.
Uitslag doof(const Opdrachtomgeving& o, const Argumenten&) {
    return o.gedeeld.verander([](toestand::Toestand& t, Moment nu) -> Uitslag {
        kern::doof(t.werkstaat, nu);
        return niets();
    });
}

// The only change among the flame's commands that ignores the moment, as putting the flame back
// does not depend on the time.
Uitslag leg_terug(const Opdrachtomgeving& o, const Argumenten&) {
    return o.gedeeld.verander([](toestand::Toestand& t, Moment) -> Uitslag {
        kern::leg_terug(t.werkstaat);
        return niets();
    });
}

// Works on the staat alone, where most of its neighbours hand over the whole werkstaat.
Uitslag sla_pauze_over(const Opdrachtomgeving& o, const Argumenten&) {
    return o.gedeeld.verander([](toestand::Toestand& t, Moment nu) -> Uitslag {
        kern::sla_pauze_over(t.werkstaat.staat, nu);
        return niets();
    });
}

// Only the type of minuten is checked here. Whether that number can be spent is for
// kern::start_scroll to decide, inside the change, so the credit cannot shift between the check
// and the spending.
Uitslag start_scroll(const Opdrachtomgeving& o, const Argumenten& args) {
    auto minuten = args.heel_getal("minuten");
    if (!minuten) return std::unexpected(minuten.error());
    return o.gedeeld.verander([m = *minuten](toestand::Toestand& t, Moment nu) -> Uitslag {
        // The cases are written out without a default, so a compiler that warns about unhandled
        // enumerators points here when an outcome is added. Until it gets a case, such an outcome
        // falls through to the credit refusal below.
        switch (kern::start_scroll(t.werkstaat, nu, m)) {
            case kern::ScrollUitslag::Geopend: return niets();
            case kern::ScrollUitslag::VlamBrandt: return weiger("De vlam brandt. Verzilveren kan na je ronde.");
            case kern::ScrollUitslag::GeenTegoed: break;
        }
        return weiger("Daar is nu geen tegoed voor.");
    });
}

Uitslag stop_scroll(const Opdrachtomgeving& o, const Argumenten&) {
    return o.gedeeld.verander([](toestand::Toestand& t, Moment nu) -> Uitslag {
        kern::stop_scroll(t.werkstaat, nu);
        return niets();
    });
}

// A false from neem_sleutel is the only refusal, and it gives one text whatever the cause.
Uitslag start_sleutel(const Opdrachtomgeving& o, const Argumenten&) {
    return o.gedeeld.verander([](toestand::Toestand& t, Moment nu) -> Uitslag {
        if (!kern::neem_sleutel(t.werkstaat, nu)) return weiger("Er is nu geen sleutel te halen.");
        return niets();
    });
}

// The clock is read afresh on each call, so the view is worked out for the present moment even
// though the state itself has not been moved on. Fetching it often therefore changes nothing.
Uitslag beeld(const Opdrachtomgeving& o, const Argumenten&) {
    // Only reads: no tick, no commit.
    return o.gedeeld.lees([&](const toestand::Toestand& t) -> Uitslag {
        basis::AppContext& ctx = o.gedeeld.context();
        return toestand::beeld_naar_json(maak_beeld(t, toestand::klok_nu(ctx), ctx, o.eigenschappen));
    });
}

}  // namespace zindra::app::opdrachten::lichaam
