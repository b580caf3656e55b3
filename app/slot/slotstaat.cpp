/*
 * Answers the lock page's state query and carries out its actions, each as a status with a JSON
 * value that the server turns into a reply. Both entry points first compare the page's token with
 * the context's cell and return 403 before they use anything else from the request. The state
 * query then checks the signature and copies what it needs from the shared state in one read. An
 * action goes by the text in "actie" to the key callback or to a function on the shared state.
 */
#include "app/slot/slotstaat.hpp"

#include <algorithm>

#include "app/slot/slotadres.hpp"
#include "kern/slottekst.hpp"
#include "kern/vlam.hpp"

namespace zindra::app::slot {

namespace {

kern::Json of_null(const kern::OptMoment& m) { return m ? kern::Json(*m) : kern::Json(); }

// The token is compared like the signature: in constant time, and never
// matched by an empty cell.
bool token_klopt(std::string_view cel, std::string_view gegeven) {
    return !cel.empty() && gelijk_in_vaste_tijd(cel, gegeven);
}

kern::Json actie_uitslag(bool ok, bool open) {
    kern::Json o = kern::Json::object();
    o.voeg_toe("ok", ok);
    o.voeg_toe("open", open);
    return o;
}

}  // namespace

kern::Json geen_toegang() {
    kern::Json o = kern::Json::object();
    o.voeg_toe("fout", "geen-toegang");
    return o;
}

SlotAntwoord beantwoord_staatvraag(toestand::Gedeeld& g, const std::vector<Parameter>& query) {
    std::string_view token = g.context().slotTokenCel.lees();
    if (!token_klopt(token, zoek_parameter(query, "t"))) return {403, geen_toegang()};
    std::string soort = zoek_parameter(query, "soort");
    std::string naam = zoek_parameter(query, "naam");
    // The token is also the key of the signature. A failed check doesn't refuse the page: it still
    // gets its state, but with a fixed name instead of the one in its address.
    bool vertrouwd = handtekening_klopt(token, soort, naam, zoek_parameter(query, "terug"), zoek_parameter(query, "h"));
    if (!vertrouwd) naam = "Deze website";

    struct Beeld {
        kern::SlotWeergave tekst;
        kern::Moment nu = 0;
        bool brandt = false;
        kern::OptMoment start, einde;
        std::int64_t streak = 0;
    };
    // The text, the clock and the round times are copied out in one read, so they belong to the
    // same moment.
    Beeld b = g.lees([&](const toestand::Toestand& t) {
        Beeld uit;
        const kern::Staat& s = t.werkstaat.staat;
        uit.nu = toestand::klok_nu(g.context());
        uit.tekst = kern::slot_tekst(s, naam, soort == "vangnet", t.voorkeuren.bereik, kern::mag_ontsteken(s), uit.nu,
                                     t.werkstaat.tijdzone);
        // A round whose end has come no longer burns, even while the phase still says Burning:
        // with an end of 5000, 4999 burns and 5000 doesn't.
        uit.brandt = s.phase == kern::Fase::Burning && s.roundEndsAt && uit.nu < *s.roundEndsAt;
        uit.start = s.roundStartedAt;
        uit.einde = s.roundEndsAt;
        uit.streak = s.streak;
        return uit;
    });

    kern::Json o = kern::Json::object();
    kern::slotweergave_naar_json(o, b.tekst);
    o.voeg_toe("vertrouwd", vertrouwd);
    o.voeg_toe("nu", b.nu);
    o.voeg_toe("brandt", b.brandt);
    o.voeg_toe("rondeStart", of_null(b.start));
    o.voeg_toe("rondeEinde", of_null(b.einde));
    // A streak of 0 or less gives 0.7, 3 gives 0.97, and 7 or more stays at 1.33.
    o.voeg_toe("vlamSchaal", static_cast<double>(std::clamp<std::int64_t>(b.streak, 0, 7)) * 0.09 + 0.7);
    return {200, std::move(o)};
}

SlotAntwoord voer_actie_uit(toestand::Gedeeld& g, std::string_view lichaam, const std::function<void()>& open_sleutel) {
    auto json = kern::json_lees(lichaam);
    const kern::Json* t = json && json->is_object() ? json->zoek("t") : nullptr;
    // A body that isn't a JSON object with a text "t" gets the same 403 as a wrong token. Past
    // this line json holds an object, which the lookups below rely on.
    if (!t || !t->is_tekst() || !token_klopt(g.context().slotTokenCel.lees(), t->als_tekst())) return {403, geen_toegang()};
    const kern::Json* soort = json->zoek("soort");
    // Nothing is carried out from a safety-net page.
    if (soort && soort->is_tekst() && soort->als_tekst() == "vangnet") return {200, actie_uitslag(false, false)};
    const kern::Json* a = json->zoek("actie");
    // A missing or non-text action becomes empty text and ends at the refusal on the last line,
    // with status 200 and "ok" false.
    std::string_view actie = a && a->is_tekst() ? std::string_view(a->als_tekst()) : std::string_view();
    if (actie == "sleutel") {
        if (open_sleutel) open_sleutel();
        return {200, actie_uitslag(true, false)};
    }
    if (actie == "ontsteek") return {200, actie_uitslag(ontsteek_nu(g), false)};
    if (actie == "ontgrendel") {
        // The only action that can report "open" as true.
        bool open = verzilver_plak_nu(g);
        return {200, actie_uitslag(open, open)};
    }
    return {200, actie_uitslag(false, false)};
}

}  // namespace zindra::app::slot
