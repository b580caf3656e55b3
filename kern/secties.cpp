/*
 * Translates between the device's state and the JSON of each named section, in both directions.
 * Outgoing values are built from the state and compared with the last agreed value to see whether
 * a section changed. Incoming values are written over the state: the session, scroll and
 * single-moment sections clear what the value lacks, while settings, roles and application lists
 * keep what they had. Settings are held to their ranges after each application, and an agreed
 * value can be trimmed to what the other side really sent.
 */
#include "kern/secties.hpp"

#include <algorithm>

#include "kern/json_gelijk.hpp"
#include "kern/sectie_lezen.hpp"
#include "kern/stempels.hpp"
#include "kern/sync_lezen.hpp"

namespace zindra::kern {

namespace {

// An absent moment becomes a default Json value, so the key is still written and the object keeps
// the same members in every state.
Json moment_json(OptMoment m) { return m ? Json(*m) : Json(); }

Json stempels_json(const std::vector<Moment>& lijst) {
    auto uit = Json::lijst();
    for (auto m : lijst) uit.duw(m);
    return uit;
}

Json apps_json(const std::vector<AppRef>& apps) {
    JsonLijst uit;
    for (const auto& a : apps) app_ref_json(a, uit);
    return Json(std::move(uit));
}

Json tijdvak_json(const Tijdvak& t) {
    auto dagen = Json::lijst();
    for (auto d : t.dagen) dagen.duw(static_cast<std::int64_t>(d));
    auto o = Json::object();
    o.voeg_toe("dagen", std::move(dagen));
    o.voeg_toe("einde", t.eindMinuut);
    o.voeg_toe("id", t.id);
    o.voeg_toe("start", t.startMinuut);
    return o;
}

// Sends only the times that belong to the current phase; the others go out empty even if the state
// still holds them. A pause counts only while it ends after nu: with both at 1000 it is left out.
// The section can therefore differ from its basis merely because time has passed.
Json sessie_json(const Staat& s, Moment nu) {
    OptMoment start, einde, pauze;
    if (s.phase == Fase::Burning) {
        start = s.roundStartedAt;
        einde = s.roundEndsAt;
    } else if (s.phase == Fase::AwaitingHearth) {
        // The waiting phase has no running round, so the start of the last one travels under
        // "rondeStart"; pas_sessie_toe puts it back in laatsteRondeStart.
        start = s.laatsteRondeStart;
    } else if (s.phase == Fase::AtHearth && s.pauseEndsAt && *s.pauseEndsAt > nu) {
        pauze = s.pauseEndsAt;
    }
    auto o = Json::object();
    o.voeg_toe("doelDag", s.lastGoalCelebrationDay ? Json(*s.lastGoalCelebrationDay) : Json());
    o.voeg_toe("fase", fase_woord(s.phase));
    o.voeg_toe("pauzeEinde", moment_json(pauze));
    o.voeg_toe("reeks", s.streak);
    o.voeg_toe("rondeEinde", moment_json(einde));
    o.voeg_toe("rondeStart", moment_json(start));
    o.voeg_toe("rondes", stempels_json(ronde_stempels(s)));
    return o;
}

Json config_json(const Configuratie& c) {
    auto vakken = Json::lijst();
    for (const auto& t : c.tijdvakken) vakken.duw(tijdvak_json(t));
    auto o = Json::object();
    o.voeg_toe("dagdoel", c.dailyGoal);
    o.voeg_toe("focusMinuten", c.focusMinutes);
    o.voeg_toe("kortePauze", c.shortBreakMinutes);
    o.voeg_toe("langePauze", c.longBreakMinutes);
    o.voeg_toe("sleutelMinuten", c.sleutelMinuten);
    o.voeg_toe("slotModus", slotmodus_woord(c.slotModus));
    o.voeg_toe("strikt", c.strictChips);
    o.voeg_toe("tijdvakken", std::move(vakken));
    o.voeg_toe("uitweg", uitweg_woord(c.uitweg));
    o.voeg_toe("vangnet", c.vangnet);
    o.voeg_toe("verdienMinuten", c.earnMinutes);
    return o;
}

Json bureaublad_json(const Bureaublad& b) {
    auto apps = Json::object();
    apps.voeg_toe("linux", apps_json(b.linux));
    apps.voeg_toe("macos", apps_json(b.macos));
    apps.voeg_toe("windows", apps_json(b.windows));
    auto sites = Json::lijst();
    for (const auto& s : b.sites) sites.duw(s);
    auto o = Json::object();
    o.voeg_toe("apps", std::move(apps));
    o.voeg_toe("sites", std::move(sites));
    return o;
}

Json enkel(std::string sleutel, OptMoment m) {
    auto o = Json::object();
    o.voeg_toe(std::move(sleutel), moment_json(m));
    return o;
}

// Replaces the whole session part of the state. A phase that is missing or has an unknown word is
// read as AtHearth.
void pas_sessie_toe(const Json& w, Staat& s) {
    Fase fase = Fase::AtHearth;
    if (const Json* f = lid(w, "fase"); f && f->is_tekst()) {
        auto gelezen = fase_uit_woord(f->als_tekst());
        if (gelezen) fase = *gelezen;
    }
    auto start = lees_getal_lid(w, "rondeStart");
    auto einde = lees_getal_lid(w, "rondeEinde");

    // All four times are cleared first because each case below fills only those of its own phase;
    // without this, a round's end could outlive the round.
    s.pauseEndsAt.reset();
    s.roundStartedAt.reset();
    s.roundEndsAt.reset();
    s.laatsteRondeStart.reset();
    // A burning round needs both its start and its end. This must come before the phase is stored
    // and before the switch, so that phase and times agree.
    if (fase == Fase::Burning && !(start && einde)) fase = Fase::AtHearth;
    s.phase = fase;
    switch (fase) {
        case Fase::Burning:
            s.roundStartedAt = start;
            s.laatsteRondeStart = start;
            s.roundEndsAt = einde;
            break;
        case Fase::AwaitingHearth: s.laatsteRondeStart = start; break;
        // Taken as received, even when it already lies in the past; sessie_json filters an expired
        // pause when it writes.
        case Fase::AtHearth: s.pauseEndsAt = lees_getal_lid(w, "pauzeEinde"); break;
        case Fase::Carried: break;
    }

    auto reeks = lees_getal_lid(w, "reeks");
    s.streak = reeks && *reeks > 0 ? *reeks : 0;
    const Json* dag = lid(w, "doelDag");
    s.lastGoalCelebrationDay = dag && dag->is_tekst() ? std::optional(dag->als_tekst()) : std::nullopt;
    // Uses the start as received, also when the phase fell back to AtHearth above.
    s.rondesGezien = lees_stempels(w, "rondes", start);
}

// Members that are missing or of the wrong type leave the current setting alone, so a value from a
// device that knows fewer settings does not reset the rest.
void pas_config_toe(const Json& w, Configuratie& c) {
    if (w.is_object()) {
        std::pair<const char*, std::int64_t*> getallen[] = {
            {"focusMinuten", &c.focusMinutes},  {"kortePauze", &c.shortBreakMinutes},
            {"langePauze", &c.longBreakMinutes}, {"verdienMinuten", &c.earnMinutes},
            {"dagdoel", &c.dailyGoal},           {"sleutelMinuten", &c.sleutelMinuten},
        };
        for (auto [sleutel, veld] : getallen)
            if (auto g = lees_getal_lid(w, sleutel)) *veld = *g;
        if (const Json* b = lid(w, "strikt"); b && b->is_bool()) c.strictChips = b->als_bool();
        if (const Json* b = lid(w, "vangnet"); b && b->is_bool()) c.vangnet = b->als_bool();
        if (const Json* m = lid(w, "slotModus"); m && m->is_tekst())
            if (auto modus = slotmodus_uit_woord(m->als_tekst())) c.slotModus = *modus;
        if (const Json* u = lid(w, "uitweg"); u && u->is_tekst())
            if (auto uitweg = uitweg_uit_woord(u->als_tekst())) c.uitweg = *uitweg;
        // Replaces the list as a whole: windows that do not read are dropped, and an empty array
        // removes them all.
        if (const Json* t = lid(w, "tijdvakken"); t && t->is_lijst()) c.tijdvakken = lees_tijdvakken(t->als_lijst());
    }
    // Must follow both the escape choice and the windows, since the check on Kluis looks at the
    // two together. It also runs when the value was no object.
    begrens_config(c);
}

// Each list is replaced on its own, and only if it reads. A value without a Linux list leaves the
// local one in place, whereas an empty "sites" array clears the sites.
void pas_bureaublad_toe(const Json& w, Bureaublad& b) {
    if (const Json* sites = lid(w, "sites"); sites && sites->is_lijst()) b.sites = lees_teksten(sites->als_lijst());
    if (auto macos = lees_app_refs(w, "macos")) b.macos = std::move(*macos);
    if (auto windows = lees_app_refs(w, "windows")) b.windows = std::move(*windows);
    if (auto linux = lees_app_refs(w, "linux")) b.linux = std::move(*linux);
}

}  // namespace

std::optional<Json> sectie_json(std::string_view naam, const Staat& s, const Bureaublad& b, Moment nu) {
    if (naam == "sessie") return sessie_json(s, nu);
    if (naam == "scroll") {
        auto o = Json::object();
        o.voeg_toe("einde", moment_json(s.scrollEndsAt));
        o.voeg_toe("sessies", stempels_json(scroll_stempels(s)));
        o.voeg_toe("start", moment_json(s.scrollStartedAt));
        return o;
    }
    if (naam == "config") return config_json(s.config);
    if (naam == "sleutel") return enkel("vanaf", s.volgendeSleutelVanaf);
    if (naam == "vangnet") return enkel("uitVanaf", s.vangnetUitVanaf);
    if (naam == "bureaublad") return bureaublad_json(b);
    return std::nullopt;
}

void pas_sectie_toe(std::string_view naam, const Json& w, Staat& s, Bureaublad& b) {
    if (naam == "sessie") {
        pas_sessie_toe(w, s);
    } else if (naam == "scroll") {
        // The start is stored first because the stamps below are read with it. Unlike the
        // settings, a missing start or end clears the field.
        s.scrollStartedAt = lees_getal_lid(w, "start");
        s.scrollEndsAt = lees_getal_lid(w, "einde");
        s.sessiesGezien = lees_stempels(w, "sessies", s.scrollStartedAt);
    } else if (naam == "config") {
        pas_config_toe(w, s.config);
    } else if (naam == "sleutel") {
        s.volgendeSleutelVanaf = lees_getal_lid(w, "vanaf");
    } else if (naam == "vangnet") {
        s.vangnetUitVanaf = lees_getal_lid(w, "uitVanaf");
    } else if (naam == "rollen") {
        if (const Json* r = lid(w, "rollen"); r && r->is_lijst()) s.knownRoles = lees_rollen(r->als_lijst());
    } else if (naam == "bureaublad") {
        pas_bureaublad_toe(w, b);
    }
}

// The pointer refers into the map, so it is valid only while that entry stays there.
const Basis* zoek_register(const std::map<std::string, Basis>& basis, std::string_view naam) {
    auto it = basis.find(std::string(naam));
    return it == basis.end() ? nullptr : &it->second;
}

// A section that was never agreed on counts as changed. A name without a section never does, which
// keeps "rollen" from being reported.
bool sectie_gewijzigd(const std::map<std::string, Basis>& basis, std::string_view naam, const Staat& s,
                      const Bureaublad& b, Moment nu) {
    auto json = sectie_json(naam, s, b, nu);
    if (!json) return false;
    const Basis* eerder = zoek_register(basis, naam);
    return !eerder || !json_gelijk(*json, eerder->w);
}

// Copies the entire state and all lists, whatever the name; naam only decides whether the goal day
// is kept. The source must therefore already hold everything of the target that has to survive.
void neem_sectie_over(std::string_view naam, Staat& doel, Bureaublad& doel_lijsten, const Staat& bron,
                      const Bureaublad& bron_lijsten, Overname overname) {
    // An absent day counts as earlier than any; optional's ordering says so.
    auto doel_dag = std::max(doel.lastGoalCelebrationDay, bron.lastGoalCelebrationDay);
    // The later day had to be taken before this line, which overwrites the target's own.
    doel = bron;
    doel_lijsten = bron_lijsten;
    if (naam == "sessie" && overname == Overname::HoudDoeldag) doel.lastGoalCelebrationDay = std::move(doel_dag);
}

// Focus minutes of 0 become 1 and 500 become 240. With no windows at all none_of is true, so Kluis
// then falls back to Sommen as well.
void begrens_config(Configuratie& c) {
    c.focusMinutes = std::clamp<std::int64_t>(c.focusMinutes, 1, 240);
    c.shortBreakMinutes = std::clamp<std::int64_t>(c.shortBreakMinutes, 1, 120);
    c.longBreakMinutes = std::clamp<std::int64_t>(c.longBreakMinutes, 1, 240);
    c.earnMinutes = std::clamp<std::int64_t>(c.earnMinutes, 1, 120);
    c.dailyGoal = std::clamp<std::int64_t>(c.dailyGoal, 1, 24);
    c.sleutelMinuten = std::clamp<std::int64_t>(c.sleutelMinuten, 1, 120);
    if (c.uitweg == Uitweg::Kluis && std::none_of(c.tijdvakken.begin(), c.tijdvakken.end(), tijdvak_geldig))
        c.uitweg = Uitweg::Sommen;
}

std::set<std::string> lees_rollen(const JsonLijst& elementen) {
    auto teksten = lees_teksten(elementen);
    return {teksten.begin(), teksten.end()};
}

// One unreadable element voids the whole list, so pas_bureaublad_toe keeps the local list instead
// of adopting a shortened one.
std::optional<std::vector<AppRef>> lees_app_refs(const Json& bureaublad, std::string_view platform) {
    const Json* apps = lid(bureaublad, "apps");
    if (!apps || !apps->is_object()) return std::nullopt;
    const Json* lijst = lid(*apps, platform);
    if (!lijst) return std::nullopt;
    auto gelezen = lees_lijst<AppRef>(*lijst, lees_app_ref);
    if (!gelezen) return std::nullopt;
    return std::move(*gelezen);
}

// Drops "linux" from the built value when the received one has no readable Linux list. The next
// comparison in sectie_gewijzigd then sees the local list as a difference, and the section is
// sent.
Json zoals_gedeeld(std::string_view naam, Json opgebouwd, const Json& ontvangen) {
    if (naam != "bureaublad" || lees_app_refs(ontvangen, "linux")) return opgebouwd;
    if (!opgebouwd.is_object()) return opgebouwd;
    for (auto& [sleutel, apps] : opgebouwd.als_object())
        if (sleutel == "apps" && apps.is_object())
            std::erase_if(apps.als_object(), [](const auto& veld) { return veld.first == "linux"; });
    return opgebouwd;
}

// Empty means equal to a default-built DagSom.
bool dag_som_leeg(const DagSom& d) { return d == DagSom{}; }

bool heeft_haard(const Staat& s) { return s.knownRoles.contains("haard"); }

}  // namespace zindra::kern
