// The application around the flame: this computer's preferences, start at
// login, the main window's buttons, quitting, the page's
// test buttons and its log lines. Most check one rule and hand the work on.
#include <algorithm>

#include "app/integratie/afsluiten.hpp"
#include "app/toestand/beeld.hpp"
#include "app/integratie/diensten.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/basis/log.hpp"
#include "app/toestand/meestart_reden.hpp"
#include "app/integratie/meestarten.hpp"
#include "app/opdrachten/opdracht_lichamen.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "app/slot/schild.hpp"
#include "app/integratie/sneltoets.hpp"
#include "app/integratie/vensters.hpp"

namespace zindra::app::opdrachten::lichaam {

namespace {

constexpr std::string_view doel_opdrachten = "zindra_lib::opdrachten";
constexpr std::size_t log_regel_max = 2000;  // characters

// Null when the services, their shell holder or the shell itself is absent; callers test the
// result before use.
schil::Schil* schil_van(const Opdrachtomgeving& o) {
    return o.diensten && o.diensten->schil ? o.diensten->schil->schil() : nullptr;
}

// Names match exactly, including case. The pointer refers into v, so zet_voorkeur uses it only
// inside the verander callback that lends it the state.
bool* voorkeur_veld(opslag::Voorkeuren& v, std::string_view naam) {
    if (naam == "ingewerkt") return &v.ingewerkt;
    if (naam == "tijdInMenubalk") return &v.tijdInMenubalk;
    if (naam == "zwevendeVlam") return &v.zwevendeVlam;
    if (naam == "meldingen") return &v.meldingen;
    if (naam == "sneltoets") return &v.sneltoets;
    return nullptr;
}

// The first `n` characters (Unicode scalar values) of a UTF-8 text.
std::string_view eerste_tekens(std::string_view t, std::size_t n) {
    // i counts bytes and tel counts characters. Each round steps over one lead byte and then its
    // continuation bytes (10xxxxxx). For the bytes C3 A9 6E and n = 1, i ends at 2, so the
    // two-byte character stays whole. A shorter text comes back complete.
    std::size_t i = 0;
    for (std::size_t tel = 0; i < t.size() && tel < n; ++tel) {
        ++i;
        while (i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) ++i;
    }
    return t.substr(0, i);
}

}  // namespace

// The dereferences rely on controleer_args having read the same keys first; on a failed read they
// would be undefined behaviour.
Uitslag zet_voorkeur(const Opdrachtomgeving& o, const Argumenten& args) {
    std::string naam = *args.tekst("naam");
    bool waarde = *args.waarheid("waarde");
    // An unknown name still takes the whole road: tick and commit run.
    bool bekend = o.gedeeld.verander([&](toestand::Toestand& t, kern::Moment) {
        bool* veld = voorkeur_veld(t.voorkeuren, naam);
        if (veld) *veld = waarde;
        return veld != nullptr;
    });
    if (!bekend) return weiger("Onbekende voorkeur: " + naam);
    // Gets the shared state rather than the new value, so the change must be stored first.
    if (schil::Schil* s = schil_van(o); s && naam == "zwevendeVlam") slot::houd_mini_bij(*s, o.gedeeld);
    if (naam == "sneltoets" && o.diensten)
        zet_sneltoets(o.diensten->schil ? o.diensten->schil->sneltoets() : nullptr, waarde, o.diensten->proef);
    return niets();
}

// Both directions have a rule of their own: switching on is refused when running from a disk
// image, switching off while meestart_reden gives a reason. Nothing is written to the shared
// state; autostart_staat asks the facility itself.
Uitslag zet_autostart(const Opdrachtomgeving& o, const Argumenten& args) {
    bool aan = *args.waarheid("aan");
    if (aan && o.eigenschappen.vanSchijfkopie)
        return weiger("Zet Zindra eerst in de map Programma's. Daarna kan hij meestarten met je Mac.");
    if (!aan) {
        auto reden = o.gedeeld.lees([&o](const toestand::Toestand& t) {
            return toestand::meestart_reden(t.werkstaat.staat, toestand::klok_nu(o.gedeeld.context()));
        });
        // The reason comes without a full stop, so one is added.
        if (reden) return weiger(std::string(*reden) + ".");
    }
    integratie::Meestartfaciliteit* f = o.diensten ? o.diensten->meestarten : nullptr;
    // A missing facility is turned into an ordinary error, so it takes the same road as a failed
    // call: the cause to the log, a fixed sentence to the page.
    auto r = f ? (aan ? f->zet_aan() : f->zet_uit())
               : std::expected<void, std::string>(std::unexpect, "start bij inloggen is hier niet beschikbaar");
    if (!r) {
        basis::log_waarschuwing(doel_opdrachten, "meestarten {} mislukt: {}", aan ? "aanzetten" : "uitzetten", r.error());
        return weiger("Dat lukte niet. Probeer het nog eens.");
    }
    return niets();
}

Uitslag autostart_staat(const Opdrachtomgeving& o, const Argumenten&) {
    // A failing facility counts as off.
    bool aan = false;
    // Without a facility the answer is false too, so the page gets a boolean in every case.
    if (integratie::Meestartfaciliteit* f = o.diensten ? o.diensten->meestarten : nullptr) aan = f->is_aan().value_or(false);
    return Uitslag(std::in_place, aan);
}

Uitslag venster(const Opdrachtomgeving& o, const Argumenten& args) {
    std::string actie = *args.tekst("actie");
    schil::Schil* s = schil_van(o);
    // Holds for every action, toon included: without a main window nothing happens and the answer
    // is still null. An unknown action ends the same way.
    if (!s || !s->bestaat("hoofd")) return niets();
    if (actie == "toon")
        integratie::toon_hoofdvenster(*s);
    else if (actie == "sluit")
        integratie::verberg_hoofdvenster(*s);
    else if (actie == "minimaliseer")
        s->minimaliseer("hoofd");
    else if (actie == "maximaliseer") {
        // Works as a toggle. When the window's state can't be read it counts as not maximised, so
        // the window is maximised.
        if (s->is_gemaximaliseerd("hoofd").value_or(false))
            s->herstel_maat("hoofd");
        else
            s->maximaliseer("hoofd");
    }
    return niets();
}

Uitslag stop_app(const Opdrachtomgeving& o, const Argumenten&) {
    // Decided before the shell is asked to stop. Without a shell the command answers null and
    // stops nothing.
    if (integratie::stop_weigering(o.gedeeld)) return weiger("Stoppen kan nu niet: je hebt een afspraak met jezelf lopen.");
    if (schil::Schil* s = schil_van(o)) s->stop(0);
    return niets();
}

// The table still requires actie, so a call without it is rejected before this body runs.
Uitslag proef(const Opdrachtomgeving&, const Argumenten&) {
    // The test buttons exist only in a test copy, which this never is.
    return niets();
}

Uitslag log_regel(const Opdrachtomgeving&, const Argumenten& args) {
    // Read with regel, not tekst, so a line above 4096 bytes is shortened below instead of
    // refused.
    std::string regel = *args.regel("regel");
    // Tested first, so that no cutting or escaping is done for a line the log would not take. The
    // cut comes before the escaping: the limit counts the page's own characters, and no escape
    // sequence is cut in half.
    if (logboek_aan(basis::Niveau::Waarschuwing, "zindra::venster"))
        // The page's text stays on one line of the log.
        basis::log_waarschuwing("zindra::venster", "{}", basis::ontsnap_stuurtekens(eerste_tekens(regel, log_regel_max)));
    return niets();
}

}  // namespace zindra::app::opdrachten::lichaam
