/*
 * Builds the view model from the shared state at one moment, turns it into key-sorted JSON, and
 * works out which top-level members changed since the text given last. `maak_beeld_zonder_opslag`
 * fills what does not grow with storage, and `maak_beeld` adds the stored state, the desktop lists
 * and the figures over all days. `BeeldTekst::nieuw` starts from the smaller build, fills in kept
 * figures and splices kept texts into the result. While nothing the view depends on has moved, it
 * stops before building. Both routes have to give the same text, so a member that grows with
 * storage must be handled in both.
 */
#include "app/toestand/beeld.hpp"

#include <algorithm>
#include <atomic>
#include <limits>

#include "app/basis/context.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/toestand/meestart_reden.hpp"
#include "app/basis/eigen_platform.hpp"
#include "kern/kalender.hpp"
#include "kern/reken.hpp"
#include "kern/week.hpp"

namespace zindra::app::toestand {

using kern::Json;
using kern::JsonObject;
using kern::Moment;

namespace {

// An absent moment becomes a JSON null, so the key itself stays in the object. That matters for
// partial texts: a member that was left out would read as "unchanged", not as "gone".
Json moment_of_null(const kern::OptMoment& m) { return m ? Json(*m) : Json(); }
Json tekst_of_null(const std::optional<std::string>& t) { return t ? Json(*t) : Json(); }

// Casts without calling `ok()`, so the fields must already form a real calendar date.
std::chrono::year_month_day als_ymd(const kern::Datum& d) {
    return std::chrono::year_month_day{std::chrono::year{static_cast<int>(d.jaar)},
                                       std::chrono::month{static_cast<unsigned>(d.maand)},
                                       std::chrono::day{static_cast<unsigned>(d.dag)}};
}

kern::Bereik kern_bereik(opslag::Bereik b) { return b == opslag::Bereik::Ronde ? kern::Bereik::Ronde : kern::Bereik::Altijd; }

// The switch has no default, so a compiler can warn when a new stand lacks its word; the return
// below it only serves a value outside the enumerators.
const char* bijwerk_woord(BijwerkStand s) {
    switch (s) {
        case BijwerkStand::Onbekend: return "onbekend";
        case BijwerkStand::Zoekt: return "zoekt";
        case BijwerkStand::Bij: return "bij";
        case BijwerkStand::Beschikbaar: return "beschikbaar";
        case BijwerkStand::Ophalen: return "ophalen";
        case BijwerkStand::Klaar: return "klaar";
        case BijwerkStand::Installeren: return "installeren";
    }
    return "onbekend";
}

// Open is written as null, the other stands as an object tagged by "soort".
Json slot_stand_json(const kern::SlotStand& s) {
    using namespace kern::slotstand;
    if (std::holds_alternative<Open>(s)) return Json();
    if (std::holds_alternative<Altijd>(s)) return Json(JsonObject{{"soort", "altijd"}});
    if (auto* r = std::get_if<Ronde>(&s)) return Json(JsonObject{{"soort", "ronde"}, {"tot", r->tot}});
    // Whatever was not tested above must be Gesloten: `std::get` throws for any other alternative,
    // so a new one needs its own line before this.
    const auto& g = std::get<Gesloten>(s);
    return Json(JsonObject{{"soort", "gesloten"}, {"open", moment_of_null(g.open)}});
}

// Geen becomes null. Unlike in `slot_stand_json`, the last return tests nothing: an alternative
// without its own line would silently come out as "nietNodig".
Json blokkade_json(const kern::SleutelBlokkade& b) {
    using namespace kern::blokkade;
    if (std::holds_alternative<Geen>(b)) return Json();
    if (std::holds_alternative<Kluis>(b)) return Json(JsonObject{{"soort", "kluis"}});
    if (std::holds_alternative<VlamBrandt>(b)) return Json(JsonObject{{"soort", "vlamBrandt"}});
    if (auto* w = std::get_if<Wachten>(&b)) return Json(JsonObject{{"soort", "wachten"}, {"tot", w->tot}});
    return Json(JsonObject{{"soort", "nietNodig"}});
}

Json dagstats_json(const kern::DagStats& d) {
    return Json(JsonObject{{"rounds", d.rounds},
                           {"aborted", d.aborted},
                           {"focusMinutes", d.focusMinutes},
                           {"earnedMinutes", d.earnedMinutes},
                           {"spentMinutes", d.spentMinutes},
                           {"sleutels", d.sleutels}});
}

// Keeps the list's order; an empty list gives an empty array. "id" has to stay before "naam":
// `BeeldTekst::nieuw` writes this value out without sorting it, and its text must equal the sorted
// one from `beeld_naar_json`.
Json app_refs_json(const std::vector<kern::AppRef>& l) {
    Json uit = Json::lijst();
    for (const auto& a : l) uit.duw(Json(JsonObject{{"id", a.id}, {"naam", a.naam}}));
    return uit;
}

}  // namespace

// The order of the tests decides: without a link the word is "uit" whatever the sync stand says,
// and `liveVerbonden` counts only once the last stand is neither NogNiet nor Mislukt.
std::string_view sync_status(const Toestand& t) {
    if (!t.boek.koppeling) return "uit";
    if (t.syncStand == SyncStand::NogNiet) return "bezig";
    if (t.syncStand == SyncStand::Mislukt) return "offline";
    return t.liveVerbonden ? "live" : "bij";
}

namespace {

// The figures over all days; the day's streak also depends on today.
void zet_geschiedenis(Beeld& b, const kern::Staat& s) {
    b.langsteDagReeks = langste_dag_reeks(s.stats);
    b.besteDag = beste_dag(s.stats);
    b.totaalFocusMinuten = totaal_focus_minuten(s.stats);
}

// Takes the date in the zone `tz`, so the same moment can fall on another day, and give another
// streak, after the zone changes.
std::int64_t dag_reeks_op(const kern::Staat& s, const kern::Tijdzone& tz, Moment nu) {
    return dag_reeks(s.stats, als_ymd(kern::lokale_datum(tz, nu)));
}

Json bureaublad_beeld_json(const kern::Bureaublad& b) {
    Json sites = Json::lijst();
    for (const auto& r : b.sites) sites.duw(Json(r));
    Json uit(JsonObject{{"sites", std::move(sites)},
                        {"appsMacos", app_refs_json(b.macos)},
                        {"appsLinux", app_refs_json(b.linux)},
                        {"appsWindows", app_refs_json(b.windows)}});
    // Sorted here as well, because `BeeldTekst::nieuw` writes this value on its own, outside the
    // sort at the end of `beeld_naar_json`.
    sorteer_sleutels(uit);
    return uit;
}

}  // namespace

// The full build: it converts the whole state and walks all stored days, so its cost grows with
// them.
Beeld maak_beeld(const Toestand& t, Moment nu, const basis::AppContext& ctx, const AppEigenschappen& eig) {
    Beeld b = maak_beeld_zonder_opslag(t, nu, ctx, eig);
    const auto& s = t.werkstaat.staat;
    b.staat = opslag::staat_naar_json(s);
    b.bureaublad = t.bureaublad;
    b.dagReeks = dag_reeks_op(s, t.werkstaat.tijdzone, nu);
    zet_geschiedenis(b, s);
    return b;
}

Beeld maak_beeld_zonder_opslag(const Toestand& t, Moment nu, const basis::AppContext& ctx, const AppEigenschappen& eig) {
    const auto& ws = t.werkstaat;
    const auto& s = ws.staat;
    const auto& tz = ws.tijdzone;
    Beeld b;
    b.statusRegel = status_regel(s, nu);
    b.vlamSchaal = vlam_schaal(s.streak);
    // Today's date once: built every second, and each local date asks the
    // C library's zone.
    b.dagSleutel = kern::dag_sleutel(kern::lokale_datum(tz, nu));
    // A day without an entry leaves `vandaag` at its defaults. This has to come before the lock
    // part below, which reads today's keys from it.
    if (auto dag = s.stats.find(b.dagSleutel); dag != s.stats.end()) b.vandaag = dag->second;
    // The end itself no longer counts: with an end of 5000 this is true at 4999 and false at 5000.
    // `keerpunt` and the rest test in `nieuw` use the same border, so the view is built again at
    // exactly 5000.
    b.scrollActief = s.scrollEndsAt && *s.scrollEndsAt > nu;
    b.pauzeActief = s.pauseEndsAt && *s.pauseEndsAt > nu;
    // Whole minutes, the rest dropped: 119 seconds show as 1.
    b.tegoedMinuten = s.tegoedSeconds / 60;
    b.verdientTegoed = s.config.slotModus == kern::SlotModus::Verdienen;
    b.haardBekend = s.knownRoles.contains("haard");
    b.chipsInGebruik = !s.knownRoles.empty();
    // Also true with strict chips set, as long as no role is known.
    b.handmatig = !s.config.strictChips || s.knownRoles.empty();

    // `reden` follows from the state alone, while `hier` also weighs the scope chosen in this
    // device's preferences, so the two can differ.
    b.slot.reden = kern::slot_stand(s, nu, tz);
    b.slot.hier = kern::slot_stand_hier(s, kern_bereik(t.voorkeuren.bereik), nu, tz);
    b.slot.kluisDicht = kern::kluis_is_dicht(s, nu, tz);
    b.slot.sleutelBlokkade = kern::sleutel_blokkade(s, nu, tz);
    b.slot.sommenVoorSleutel = kern::sommen_voor_sleutel(b.vandaag.sleutels);
    b.slot.lopendTijdvakEinde = kern::lopend_tijdvak_einde(s.config.tijdvakken, nu, tz);
    b.slot.volgendTijdvakStart = kern::volgend_tijdvak_start(s.config.tijdvakken, nu, tz);
    b.slot.vangnetActief = s.config.vangnet;

    b.week = kern::maak_week(s, nu, tz);

    for (const auto& [id, naam] : t.toestemmingNodig) b.toestemmingNodig.push_back(naam);
    b.voorkeuren = t.voorkeuren;
    // The copy above brought the lock-page token along; it is emptied here so that the finished
    // view does not hold it.
    b.voorkeuren.slotToken.clear();

    b.sync.gekoppeld = t.boek.koppeling.has_value();
    b.sync.status = sync_status(t);
    b.sync.apparaten = t.boek.apparaten;
    b.sync.laatsteSync = t.boek.laatsteSync;
    b.sync.wachtend = static_cast<std::int64_t>(t.boek.wachtrij.size());
    if (t.verzoek) b.sync.verzoek = VerzoekBeeld{t.verzoek->code, t.verzoek->verloopt};

    b.versie = std::string(ctx.app_versie());
    b.vanSchijfkopie = eig.vanSchijfkopie;
    // The function may be unset, and calling an empty `std::function` throws.
    if (eig.beperking) b.beperking = eig.beperking();
    b.klokVerschil = ctx.klokVerschil.load();
    b.systeemvak = ctx.systeemvak.load();
    b.vakTijd = ctx.vakTijd.load();
    if (auto r = meestart_reden(s, nu)) b.meestartenVast = std::string(*r);

    b.bijwerken.kan = eig.kanBijwerken;
    b.bijwerken.zelf = eig.bundelSchrijfbaar;
    b.bijwerken.pagina = eig.pagina;
    b.bijwerken.stand = t.bijwerken;
    // Only a running round and a closed vault have a text here; otherwise `vast` stays empty and
    // is written as null.
    switch (waarom_vast(ws, nu)) {
        case WaaromVast::Ronde: b.bijwerken.vast = "Bijwerken kan na je ronde"; break;
        case WaaromVast::Kluis: b.bijwerken.vast = "Bijwerken kan als de kluis open is"; break;
        default: break;
    }
    return b;
}

// Works depth first through arrays and objects, in place. Arrays keep their order, since that
// order carries meaning; only object members move.
void sorteer_sleutels(Json& w) {
    if (w.is_lijst()) {
        for (auto& e : w.als_lijst()) sorteer_sleutels(e);
    } else if (w.is_object()) {
        auto& o = w.als_object();
        for (auto& [k, v] : o) sorteer_sleutels(v);
        // Most objects are built in key order already: only a look, then,
        // where a stable sort would take a buffer for every object.
        auto voor = [](const auto& a, const auto& b) { return a.first < b.first; };
        // The sort is stable, so members with an equal key would keep their order and the text
        // stays the same from build to build.
        if (!std::is_sorted(o.begin(), o.end(), voor)) std::stable_sort(o.begin(), o.end(), voor);
    }
}

// Members may be listed in any order, because the sort at the end puts each level in key order.
// The value depends on `b` alone, so equal views give equal texts, which the comparison in `nieuw`
// rests on.
Json beeld_naar_json(const Beeld& b) {
    Json slot(JsonObject{
        {"reden", slot_stand_json(b.slot.reden)},
        {"hier", slot_stand_json(b.slot.hier)},
        {"kluisDicht", b.slot.kluisDicht},
        {"sleutelBlokkade", blokkade_json(b.slot.sleutelBlokkade)},
        {"sommenVoorSleutel", b.slot.sommenVoorSleutel},
        {"lopendTijdvakEinde", moment_of_null(b.slot.lopendTijdvakEinde)},
        {"volgendTijdvakStart", moment_of_null(b.slot.volgendTijdvakStart)},
        {"vangnetActief", b.slot.vangnetActief},
    });

    Json bureaublad = bureaublad_beeld_json(b.bureaublad);

    Json toestemming = Json::lijst();
    for (const auto& n : b.toestemmingNodig) toestemming.duw(Json(n));

    const auto& v = b.voorkeuren;
    // Listed one by one rather than copied: a new preference reaches the interface only with a
    // line here, and the token has none.
    Json voorkeuren(JsonObject{{"bereik", bereik_woord(v.bereik)},
                               {"ingewerkt", v.ingewerkt},
                               {"apparaatNaam", v.apparaatNaam},
                               {"tijdInMenubalk", v.tijdInMenubalk},
                               {"zwevendeVlam", v.zwevendeVlam},
                               {"meldingen", v.meldingen},
                               {"sneltoets", v.sneltoets}});

    Json apparaten = Json::lijst();
    for (const auto& a : b.sync.apparaten)
        apparaten.duw(Json(JsonObject{{"id", a.id},
                                      {"naam", a.naam},
                                      {"platform", a.platform},
                                      {"gezien", a.gezien},
                                      {"live", a.live},
                                      {"ik", a.ik}}));
    Json verzoek;
    if (b.sync.verzoek) verzoek = Json(JsonObject{{"code", b.sync.verzoek->code}, {"verloopt", b.sync.verzoek->verloopt}});
    Json sync(JsonObject{{"gekoppeld", b.sync.gekoppeld},
                         {"status", b.sync.status},
                         {"apparaten", std::move(apparaten)},
                         {"laatsteSync", moment_of_null(b.sync.laatsteSync)},
                         {"wachtend", b.sync.wachtend},
                         {"verzoek", std::move(verzoek)}});

    Json app(JsonObject{{"versie", b.versie},
                        {"platform", basis::eigen_platform},
                        {"systeemvak", b.systeemvak},
                        {"vakTijd", b.vakTijd},
                        {"proef", false},
                        {"vanSchijfkopie", b.vanSchijfkopie},
                        {"beperking", b.beperking ? Json(*b.beperking) : Json(nullptr)},
                        {"klokVerschil", b.klokVerschil}});

    const auto& w = b.bijwerken;
    Json bijwerken(JsonObject{{"kan", w.kan},
                              {"zelf", w.zelf},
                              {"pagina", w.pagina},
                              {"stand", bijwerk_woord(w.stand.stand)},
                              {"versie", tekst_of_null(w.stand.versie)},
                              {"nieuw", tekst_of_null(w.stand.nieuw)},
                              {"procent", w.stand.procent ? Json(*w.stand.procent) : Json()},
                              {"fout", tekst_of_null(w.stand.fout)},
                              {"gekeken", moment_of_null(w.stand.gekeken)},
                              {"vast", tekst_of_null(w.vast)}});

    Json beste;
    if (b.besteDag)
        beste = Json(JsonObject{
            {"dag", b.besteDag->dag}, {"rondes", b.besteDag->rondes}, {"focusMinuten", b.besteDag->focusMinuten}});

    // "staat", "bureaublad" and "apps" must be listed even when `b` holds nothing for them:
    // `nieuw` walks the keys of this object and puts its kept texts in at their places.
    Json uit(JsonObject{
        {"staat", b.staat},
        {"statusRegel", b.statusRegel},
        {"vlamSchaal", b.vlamSchaal},
        {"vandaag", dagstats_json(b.vandaag)},
        {"dagSleutel", b.dagSleutel},
        {"dagReeks", b.dagReeks},
        {"langsteDagReeks", b.langsteDagReeks},
        {"besteDag", std::move(beste)},
        {"totaalFocusMinuten", b.totaalFocusMinuten},
        {"scrollActief", b.scrollActief},
        {"pauzeActief", b.pauzeActief},
        {"tegoedMinuten", b.tegoedMinuten},
        {"verdientTegoed", b.verdientTegoed},
        {"haardBekend", b.haardBekend},
        {"chipsInGebruik", b.chipsInGebruik},
        {"handmatig", b.handmatig},
        {"slot", std::move(slot)},
        {"week", kern::week_json(b.week)},
        {"bureaublad", std::move(bureaublad)},
        {"apps", app_refs_json(basis::eigen_apps(b.bureaublad))},
        {"toestemmingNodig", std::move(toestemming)},
        {"voorkeuren", std::move(voorkeuren)},
        {"sync", std::move(sync)},
        {"app", std::move(app)},
        {"meestartenVast", tekst_of_null(b.meestartenVast)},
        {"bijwerken", std::move(bijwerken)},
    });
    sorteer_sleutels(uit);
    return uit;
}

namespace {

// The view model's members whose text is kept between commits.
constexpr std::string_view lid_staat = "staat";
// These names must match the keys in `beeld_naar_json`. If one differed, `nieuw` would treat the
// member as an ordinary one and send the empty value from the small build in place of the kept
// text.
constexpr std::string_view lid_bureaublad = "bureaublad";
constexpr std::string_view lid_apps = "apps";

}  // namespace

namespace {

// Gathers what the view depends on besides the moment. Of `eig` only `beperking` is read, since
// the rest is fixed at start-up. A new live input to the view belongs here too, or its change goes
// unseen while the view rests.
BeeldTekst::Grond grond_van(const Toestand& t, Moment nu, const basis::AppContext& ctx, const AppEigenschappen& eig) {
    BeeldTekst::Grond g;
    // The counter stands for the whole state: a change that does not raise it stays invisible here
    // until something else makes the view build again.
    g.wijziging = t.wijziging;
    // One look at the zone; the local day follows from its offset exactly as
    // the calendar counts it.
    g.verschil = kern::utc_verschil(t.werkstaat.tijdzone, nu);
    // Milliseconds to seconds, plus the zone's offset, then to whole days. With `nu` 82'800'000
    // and an offset of 3600 s this is 82'800 + 3600 = 86'400, so local day 1 while it is still day
    // 0 in UTC.
    g.dag = kern::deel_omlaag(kern::plus_sat(kern::deel_omlaag(nu, 1000), g.verschil), 86'400);
    g.klokVerschil = ctx.klokVerschil.load();
    g.systeemvak = ctx.systeemvak.load();
    g.vakTijd = ctx.vakTijd.load();
    if (eig.beperking) g.beperking = eig.beperking();
    return g;
}

// The first moment after `nu` at which the view built at `nu` can read
// otherwise with the state unchanged (the date aside): every stored moment it
// compares with, and the opening windows' next start and the running ones'
// end (the view's own figures: no window starts or ends before them).
Moment keerpunt(const kern::Staat& s, const Beeld& b, Moment nu) {
    // The largest moment means that no turning point lies ahead: the view then rests until its
    // ground changes.
    Moment tot = std::numeric_limits<Moment>::max();
    // Moments already past are skipped: at 1000, with a pause end of 900 and a round end of 5000,
    // the answer is 5000. When the view starts comparing `nu` with another stored moment, add that
    // moment here, or the old value stays on show after it passes.
    for (const kern::OptMoment& m : {s.roundEndsAt, s.pauseEndsAt, s.scrollEndsAt, s.volgendeSleutelVanaf,
                                     b.slot.lopendTijdvakEinde, b.slot.volgendTijdvakStart})
        if (m && *m > nu) tot = std::min(tot, *m);
    return tot;
}

}  // namespace

// Four steps: stop if the view is at rest, build the small view, refresh the kept texts and
// figures, then write the members that differ. Null means either that it was at rest or that it
// was built and no text changed; `rustte` tells the two apart.
std::shared_ptr<const std::string> BeeldTekst::nieuw(const Toestand& t, Moment nu, const basis::AppContext& ctx,
                                                     const AppEigenschappen& eig) {
    const auto& s = t.werkstaat.staat;
    // Taken before the view is built. A live value that moves in between and stays moved then
    // differs from the stored ground at the next call, which builds again; taken afterwards, the
    // new value would be stored beside an old view.
    Grond grond = grond_van(t, nu, ctx, eig);
    rustte_ = rust_ && rust_->grond == grond && nu >= rust_->vanaf && nu < rust_->tot;
    if (rustte_) return nullptr;
    Beeld b = maak_beeld_zonder_opslag(t, nu, ctx, eig);
    // `keerpunt` needs the window times in `b`, so the build comes first. `grond` is moved from
    // here and must not be read below.
    rust_ = Rust{std::move(grond), nu, keerpunt(s, b, nu)};
    // Which of the kept members read otherwise than when they were last given.
    bool eerste = !gegeven_;
    // The first text has to hold all members, so these start as true then; the `|=` below can only
    // add a reason to send.
    bool staat_nieuw = eerste, bureaublad_nieuw = eerste, apps_nieuw = eerste;
    // An empty `wijziging_` differs from any number, so the first call always fills the kept
    // texts.
    if (wijziging_ != t.wijziging) {
        // The state around its days, with the days' text kept while they stay equal.
        bool dagen_nieuw = stats_.ververs(s.stats);
        Json w = staat_naar_json(s, opslag::MetDagen::Nee);
        // This value is written without passing through `beeld_naar_json`, so it needs its own
        // sort to match the whole text.
        sorteer_sleutels(w);
        static const std::vector<std::string_view> dagen_pad[] = {{"stats"}};
        // Keeps the last skeleton for the comparison below without copying it; `staat_` now holds
        // an older one, which the next line writes over.
        std::swap(staat_, vorigeStaat_);
        schrijf_skelet(w, dagen_pad, staat_);
        staat_nieuw |= dagen_nieuw || staat_ != vorigeStaat_;
        bureaublad_nieuw |=
            bureaublad_.ververs(t.bureaublad, [](const auto& bl) { return kern::json_schrijf(bureaublad_beeld_json(bl)); });
        // Uses the same conversion as `beeld_naar_json`, so the kept text equals the one a whole
        // build would give.
        apps_nieuw |= apps_.ververs(basis::eigen_apps(t.bureaublad), [](const auto& l) { return kern::json_schrijf(app_refs_json(l)); });
        // The figures follow the days' journal: only the changed months are looked at.
        if (cijfers_.ververs(s.stats)) dag_.clear();  // the streak up to today is counted again below
        wijziging_ = t.wijziging;
    }
    // The streak is counted again when the local date turns, and also after the days changed,
    // since `dag_` was then cleared and matches no day key.
    if (dag_ != b.dagSleutel) {
        dagReeks_ = dag_reeks_op(s, t.werkstaat.tijdzone, nu);
        dag_ = b.dagSleutel;
    }
    // Fills the figures that the small build left at their defaults. It must happen before the
    // view is turned into JSON, or the defaults would be compared and sent.
    b.dagReeks = dagReeks_;
    b.langsteDagReeks = cijfers_.langste_dag_reeks();
    b.besteDag = cijfers_.beste_dag();
    b.totaalFocusMinuten = cijfers_.totaal_focus_minuten();

    // The members that changed, in the order of the whole text, each with its
    // key; the other members' texts are kept to compare with next time.
    Json w = beeld_naar_json(b);
    auto uit = std::make_shared<std::string>();
    uit->reserve(eerste ? staat_.tekst.size() + stats_.grootte() + bureaublad_.tekst().size() + apps_.tekst().size() + 4096
                        : 1024);
    *uit += '{';
    // Writes the comma, the key and the colon and hands back the text for the value. Call it only
    // once the member is sure to be sent, as the key cannot be taken back. A size above 1 means
    // that something follows the opening brace already.
    auto lid = [&uit](std::string_view k) -> std::string& {
        if (uit->size() > 1) *uit += ',';
        kern::json_tekst_in(k, *uit);
        *uit += ':';
        return *uit;
    };
    // Counts only the members without a kept text of their own. The keys come sorted and in the
    // same order each time, so position `i` in `leden_` belongs to the same member in each call.
    std::size_t i = 0;
    std::string tekst;
    for (const auto& [k, v] : w.als_object()) {
        if (k == lid_staat) {
            // The argument `lid(k)` is evaluated before the call runs, so the key is in place
            // before the skeleton and the days' text follow it.
            if (staat_nieuw) vul_skelet_in(staat_, [&](std::size_t, std::string& u) { u += stats_.tekst(); }, lid(k));
        } else if (k == lid_bureaublad) {
            if (bureaublad_nieuw) lid(k) += bureaublad_.tekst();
        } else if (k == lid_apps) {
            if (apps_nieuw) lid(k) += apps_.tekst();
        } else {
            tekst.clear();
            kern::json_schrijf_in(v, tekst);
            if (i == leden_.size()) leden_.emplace_back(k, std::string());
            // Bound after the `emplace_back`, which may move the elements and would leave earlier
            // references dangling.
            auto& [sleutel, oud] = leden_[i++];
            if (eerste || sleutel != k || oud != tekst) {
                lid(k) += tekst;
                sleutel = k;
                // Last, since `tekst` holds the old text after it. The swap reuses both buffers,
                // and `tekst` is cleared at the next member.
                std::swap(oud, tekst);
            }
        }
    }
    // Only the opening brace was written: the view was built again, yet each member reads as
    // before.
    if (uit->size() == 1) return nullptr;
    *uit += '}';
    gegeven_ = true;
    return uit;
}

}  // namespace zindra::app::toestand
