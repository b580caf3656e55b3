/*
 * Moves the working state through focus rounds and lock sessions. A counted change goes into the
 * state and, as a Feit, onto ws.feiten, while messages and notifications queue on ws.gevolgen. A
 * round runs from ontsteek through tik, which only marks it as waiting, to tel_ronde, which pays
 * the credit and starts the pause; doof ends it early. A session takes its credit in open_sessie,
 * and sluit_sessie gives back what went unused when the mode allows it. Moments are in
 * milliseconds, credit in seconds, and focus and spent time in minutes.
 */
#include "kern/vlam.hpp"

#include <algorithm>
#include <utility>

#include "kern/bron.hpp"
#include "kern/kalender.hpp"
#include "kern/reken.hpp"
#include "kern/vul.hpp"

namespace zindra::kern {

namespace {

std::int64_t als_i64(std::uint64_t n) {
    return n > static_cast<std::uint64_t>(i64_max) ? i64_max : static_cast<std::int64_t>(n);
}

// Adding a constant, xoring with a right shift and multiplying by an odd number can each be undone
// on 64 bits, so distinct inputs stay distinct.
std::uint64_t meng(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// Planned length of the open session in whole seconds, at least 0.
std::int64_t geplande_seconden(const Staat& s) {
    if (!s.scrollEndsAt || !s.scrollStartedAt) return 0;
    return std::max<std::int64_t>(0, deel_afgerond(min_sat(*s.scrollEndsAt, *s.scrollStartedAt), seconde_ms));
}

// Unused seconds count at most the length the session was planned for.
std::int64_t begrensde_rest(const Staat& s, std::uint64_t rest) {
    return std::min(als_i64(rest), geplande_seconden(s));
}

// Seconds left of a session, truncated toward zero and at least 0.
std::uint64_t rest_seconden(Moment eind, Moment nu) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(0, min_sat(eind, nu) / seconde_ms));
}

// Minutes added after a key's own end before the next key, by the keys
// already taken today (at most the last row).
constexpr std::int64_t sleutel_wachttijd[] = {15, 30, 60, 120};

}  // namespace

// In the fallback, two calls at the same nu give the same number until ws.feiten grows, so a fact
// must be pushed before the next one is named.
std::uint64_t toeval(const Werkstaat& ws, Moment nu) {
    if (ws.bron) return ws.bron->toeval();
    // Without a source (tools, tests) fall back to a mix that still differs per fact.
    return meng(static_cast<std::uint64_t>(nu) ^ meng(ws.feiten.size()));
}

void meld_bericht(Werkstaat& ws, std::string tekst, BerichtStijl stijl) {
    ws.gevolgen.emplace_back(Bericht{std::move(tekst), stijl});
}

void meld_succes(Werkstaat& ws, std::string tekst) { meld_bericht(ws, std::move(tekst), BerichtStijl::Succes); }

void stuur_melding(Werkstaat& ws, Moment due, Moment nu, MeldingSoort soort, std::string titel, std::string tekst) {
    // Age counts from the moment the thing fell due: after a long sleep the tick still ends a
    // round, but a notification 120,001 ms old is dropped while one of exactly 120,000 ms goes
    // out.
    if (min_sat(nu, due) > melding_max_leeftijd) return;
    ws.gevolgen.emplace_back(Melding{std::move(titel), std::move(tekst), soort});
}

DagStats plus_som(const DagStats& d, const DagSom& s) {
    return {plus_sat(d.rounds, s.rounds),
            plus_sat(d.aborted, s.aborted),
            plus_sat(d.focusMinutes, s.focusMinutes),
            plus_sat(d.earnedMinutes, s.earnedMinutes),
            plus_sat(d.spentMinutes, s.spentMinutes),
            plus_sat(d.sleutels, s.sleutels)};
}

void zet_dag(Werkstaat& ws, Moment nu, const DagStats& dag) {
    ws.staat.stats.insert_or_assign(dag_sleutel(nu, ws.tijdzone), dag);
}

void tel_bij_dag(Werkstaat& ws, Moment nu, const DagSom& som) {
    zet_dag(ws, nu, plus_som(dag_som_op(ws.staat.stats, nu, ws.tijdzone), som));
}

bool ontsteek(Werkstaat& ws, Moment nu) {
    Staat& s = ws.staat;
    if (s.phase == Fase::Burning || s.phase == Fase::AwaitingHearth) return false;
    std::int64_t m = std::max<std::int64_t>(s.config.focusMinutes, 1);
    // A running pause ends here; left in place, tik would announce its end in the middle of the
    // round.
    s.pauseEndsAt.reset();
    s.phase = Fase::Burning;
    s.roundStartedAt = nu;
    s.roundEndsAt = plus_sat(nu, maal_sat(m, minuut_ms));
    // tik clears roundStartedAt when the round ends, so the start is kept here as well for
    // tel_ronde to name the fact by.
    s.laatsteRondeStart = nu;
    voeg_stempel_toe(s.rondesGezien, nu);
    std::int64_t ronde = plus_sat(dag_som_op(s.stats, nu, ws.tijdzone).rounds, 1);
    meld_succes(ws, vul("De vlam brandt. Ronde {}: {} focus.", ronde, minuten_tekst(m)));
    return true;
}

// A known start makes the id repeatable: a round lit at 5000 is named "r:5000" however late it is
// counted.
std::string feit_id(const Werkstaat& ws, std::string_view voorvoegsel, OptMoment start, Moment nu) {
    return start ? vul("{}:{}", voorvoegsel, *start) : vul("x:{}:{}", nu, hex(toeval(ws, nu)));
}

Feit feit_ronde(const Werkstaat& ws, const Tijdzone& tz, OptMoment start, Moment nu) {
    const Configuratie& c = ws.staat.config;
    Feit f;
    f.id = feit_id(ws, "r", start, nu);
    f.dag = dag_sleutel(nu, tz);
    f.som.rounds = 1;
    f.som.focusMinutes = c.focusMinutes;
    // In earn mode 5 earned minutes become 300 seconds of credit in tg; in any other mode both are
    // 0.
    f.som.earnedMinutes = c.slotModus == SlotModus::Verdienen ? c.earnMinutes : 0;
    f.tg = maal_sat(f.som.earnedMinutes, 60);
    f.tt = 1;
    return f;
}

void tel_ronde(Werkstaat& ws, Moment nu) {
    Staat& s = ws.staat;
    if (s.phase != Fase::AwaitingHearth) return;
    OptMoment start = std::exchange(s.laatsteRondeStart, std::nullopt);
    Feit feit = feit_ronde(ws, ws.tijdzone, start, nu);
    tel_bij_dag(ws, nu, feit.som);
    s.streak = plus_sat(s.streak, 1);
    s.totalRounds = plus_sat(s.totalRounds, feit.tt);
    s.tegoedSeconds = plus_sat(s.tegoedSeconds, feit.tg);
    std::int64_t verdiend = feit.som.earnedMinutes;
    ws.feiten.push_back(std::move(feit));

    // Read back after tel_bij_dag, so r includes the round just counted: the fourth round of the
    // day gives r = 4 and the long pause.
    std::int64_t r = dag_som_op(s.stats, nu, ws.tijdzone).rounds;
    // Day counters merged from other devices can be anything; only a real
    // fourth, eighth, ... round earns the long pause.
    bool lang = r > 0 && r % 4 == 0;
    std::int64_t pauze = lang ? s.config.longBreakMinutes : s.config.shortBreakMinutes;
    s.pauseEndsAt = plus_sat(nu, maal_sat(pauze, minuut_ms));
    s.phase = Fase::AtHearth;

    std::string vandaag = dag_sleutel(nu, ws.tijdzone);
    // A merge can carry the counter past the goal without landing on it, hence >= and not ==; the
    // stored day key then keeps the celebration to once a local day.
    bool doel_gehaald = r >= s.config.dailyGoal && s.lastGoalCelebrationDay != vandaag;
    if (doel_gehaald) s.lastGoalCelebrationDay = vandaag;

    ws.gevolgen.emplace_back(Feest{r, s.config.dailyGoal, verdiend, doel_gehaald, lang});
    meld_succes(ws, lang ? vul("Vier rondes! Lange pauze: {}.", minuten_tekst(s.config.longBreakMinutes))
                         : vul("Ronde geteld. Pauze: {}.", minuten_tekst(s.config.shortBreakMinutes)));
}

bool doof(Werkstaat& ws, Moment nu) {
    Staat& s = ws.staat;
    if (!ronde_brandt(s, nu)) return false;
    Feit f;
    f.id = feit_id(ws, "d", s.roundStartedAt, nu);
    f.dag = dag_sleutel(nu, ws.tijdzone);
    f.som.aborted = 1;
    tel_bij_dag(ws, nu, f.som);
    ws.feiten.push_back(std::move(f));
    // Credit and totalRounds stay as they were, since the round never reached tel_ronde, where
    // they are raised. Going back to AtHearth lets ontsteek light the next round at once.
    s.streak = 0;
    s.phase = Fase::AtHearth;
    s.roundStartedAt.reset();
    s.roundEndsAt.reset();
    s.laatsteRondeStart.reset();
    meld_bericht(ws, "Ronde afgebroken. De vlam is gedoofd; de volgende brandt weer.", BerichtStijl::Waarschuwing);
    return true;
}

bool leg_terug(Werkstaat& ws) {
    if (ws.staat.phase != Fase::Carried) return false;
    ws.staat.phase = Fase::AtHearth;
    meld_bericht(ws, "Vlam teruggelegd bij de haard.", BerichtStijl::Info);
    return true;
}

void sla_pauze_over(Staat& s, Moment nu) {
    if (s.pauseEndsAt && *s.pauseEndsAt > nu) s.pauseEndsAt.reset();
}

void open_sessie(Werkstaat& ws, Moment nu, std::uint64_t n) {
    Staat& s = ws.staat;
    std::int64_t sec = als_i64(n);
    // The whole session is paid up front; its minutes are counted on the day it closes, so this
    // fact sets no day.
    s.tegoedSeconds = min_sat(s.tegoedSeconds, sec);
    s.scrollStartedAt = nu;
    s.scrollEndsAt = plus_sat(nu, maal_sat(sec, seconde_ms));
    voeg_stempel_toe(s.sessiesGezien, nu);
    Feit f;
    f.id = vul("s:{}", nu);
    f.tg = -sec;  // sec is never i64_min
    ws.feiten.push_back(std::move(f));
}

std::optional<Feit> feit_sessie(const Werkstaat& ws, const Tijdzone& tz, Moment nu, std::uint64_t rest) {
    const Staat& s = ws.staat;
    if (!s.scrollEndsAt) return std::nullopt;
    // A session of 300 seconds closed with 120 left has used 180, so it counts 3 spent minutes
    // and, in earn mode, puts 120 seconds back through tg. Without a known start the planned
    // length is 0, and nothing is counted as spent or returned.
    std::int64_t geplanned = geplande_seconden(s);
    std::int64_t ongebruikt = begrensde_rest(s, rest);
    std::int64_t gebruikt = std::max<std::int64_t>(0, geplanned - ongebruikt);
    Feit f;
    f.id = feit_id(ws, "f", s.scrollStartedAt, nu);
    f.dag = dag_sleutel(nu, tz);
    f.som.spentMinutes = deel_afgerond(gebruikt, 60);
    f.tg = s.config.slotModus == SlotModus::Verdienen ? ongebruikt : 0;
    return f;
}

void sluit_sessie(Werkstaat& ws, Moment nu, std::uint64_t rest) {
    // The fact and the capped rest are worked out before the stamps are cleared, since both read
    // the planned length from them.
    auto feit = feit_sessie(ws, ws.tijdzone, nu, rest);
    if (!feit) return;
    Staat& s = ws.staat;
    std::int64_t ongebruikt = begrensde_rest(s, rest);
    tel_bij_dag(ws, nu, feit->som);
    s.tegoedSeconds = plus_sat(s.tegoedSeconds, feit->tg);
    ws.feiten.push_back(std::move(*feit));
    s.scrollStartedAt.reset();
    s.scrollEndsAt.reset();

    bool schema = s.config.slotModus == SlotModus::Schema;
    // Under 60 seconds the message would have to say 0 minutes, so it speaks of expiry; in earn
    // mode those seconds have still been credited above.
    if (ongebruikt < 60)
        meld_bericht(ws, schema ? "Sleutel verlopen. Het slot is weer dicht." : "Scroll-tijd voorbij. Het slot is weer dicht.",
                     BerichtStijl::Info);
    else if (schema)
        meld_bericht(ws, "Gestopt. Het slot is weer dicht.", BerichtStijl::Info);
    else
        meld_succes(ws, vul("Gestopt: {} min terug in je tegoed. Het slot is weer dicht.", ongebruikt / 60));
}

void stop_scroll(Werkstaat& ws, Moment nu) {
    if (ws.staat.scrollEndsAt) sluit_sessie(ws, nu, rest_seconden(*ws.staat.scrollEndsAt, nu));
}

void sluit_sessie_onder_modus(Werkstaat& ws, SlotModus oude_modus, Moment nu) {
    Staat& s = ws.staat;
    if (!s.scrollEndsAt) return;
    // The credit and the closing message both depend on slotModus, so the old mode is put back for
    // the length of the close. If the caller has not switched yet, the swap changes nothing.
    SlotModus huidige = std::exchange(s.config.slotModus, oude_modus);
    stop_scroll(ws, nu);
    s.config.slotModus = huidige;
}

ScrollUitslag start_scroll(Werkstaat& ws, Moment nu, std::int64_t minuten) {
    const Staat& s = ws.staat;
    if (ronde_brandt(s, nu)) return ScrollUitslag::VlamBrandt;
    if (scroll_open(s, nu) || s.config.slotModus == SlotModus::Schema) return ScrollUitslag::GeenTegoed;
    // An absurd number of minutes saturates; the credit bounds the session anyway.
    std::int64_t n = std::min(s.tegoedSeconds, maal_sat(std::max<std::int64_t>(minuten, 1), 60));
    if (n < kleinste_plak) return ScrollUitslag::GeenTegoed;
    open_sessie(ws, nu, static_cast<std::uint64_t>(n));
    // Whole minutes only: with 450 seconds of credit, a request for 10 minutes opens 450 seconds
    // and the text says 7 minuten.
    meld_succes(ws, vul("Het slot is {} open. Geniet ervan.", minuten_tekst(n / 60)));
    return ScrollUitslag::Geopend;
}

bool neem_sleutel(Werkstaat& ws, Moment nu) {
    Staat& s = ws.staat;
    if (!std::holds_alternative<blokkade::Geen>(sleutel_blokkade(s, nu, ws.tijdzone)) || scroll_open(s, nu))
        return false;
    std::int64_t genomen = dag_som_op(s.stats, nu, ws.tijdzone).sleutels;
    Feit f;
    f.id = vul("k:{}", nu);
    f.dag = dag_sleutel(nu, ws.tijdzone);
    f.som.sleutels = 1;
    tel_bij_dag(ws, nu, f.som);

    std::int64_t h = std::max<std::int64_t>(s.config.sleutelMinuten, 1);
    s.scrollStartedAt = nu;
    s.scrollEndsAt = plus_sat(nu, maal_sat(h, minuut_ms));
    voeg_stempel_toe(s.sessiesGezien, nu);
    if (s.config.uitweg == Uitweg::Streng) {
        // genomen was read before this key was counted, so the second key of the day has 1 and
        // picks 30 minutes. The wait starts at the key's end: with a key of 10 minutes the next
        // one comes 40 minutes from now. The clamp keeps a negative or large merged counter inside
        // the table.
        std::int64_t wacht = sleutel_wachttijd[std::clamp<std::int64_t>(genomen, 0, 3)];
        s.volgendeSleutelVanaf = plus_sat(*s.scrollEndsAt, wacht * minuut_ms);
    }
    ws.feiten.push_back(std::move(f));
    meld_succes(ws, vul("Sleutel: {} open.", minuten_tekst(h)));
    return true;
}

PlakUitslag verzilver_plak(Werkstaat& ws, Moment nu) {
    Staat& s = ws.staat;
    if (scroll_open(s, nu)) return plak::AlOpen{*s.scrollEndsAt};
    if (ronde_brandt(s, nu)) return plak::VlamBrandt{};
    if (s.config.slotModus == SlotModus::Schema) return plak::Niets{};
    // A session past its end that no tick has closed yet is settled first, with nothing left.
    // Otherwise open_sessie would overwrite its stamps and its minutes would go uncounted.
    if (s.scrollEndsAt) sluit_sessie(ws, nu, 0);
    if (s.tegoedSeconds < kleinste_plak) return plak::Niets{};
    std::int64_t n = std::min(s.tegoedSeconds, grootste_plak);
    open_sessie(ws, nu, static_cast<std::uint64_t>(n));
    return plak::Geopend{plus_sat(nu, n * seconde_ms), n};
}

// The checks are independent, so one late tick can end a session and a pause together. End moments
// are saved before their fields are cleared, because stuur_melding judges the age by them.
bool tik(Werkstaat& ws, Moment nu) {
    Staat& s = ws.staat;
    bool haard = s.knownRoles.contains("haard");
    bool veranderd = false;

    if (s.phase == Fase::Burning && s.roundEndsAt && *s.roundEndsAt <= nu) {
        veranderd = true;
        Moment einde = *s.roundEndsAt;
        s.phase = Fase::AwaitingHearth;
        s.roundEndsAt.reset();
        s.roundStartedAt.reset();
        meld_succes(ws, haard ? "Ronde klaar! Breng de vlam naar de haard." : "Ronde klaar! Haal je beloning op.");
        stuur_melding(ws, einde, nu, MeldingSoort::Ronde, "Ronde klaar 🔥",
                      haard ? "Breng de vlam naar de haard voor je pauze." : "Haal je beloning op in Zindra.");
    }

    if (s.scrollEndsAt && *s.scrollEndsAt <= nu) {
        veranderd = true;
        Moment einde = *s.scrollEndsAt;
        bool schema = s.config.slotModus == SlotModus::Schema;
        // A rest of 0 charges the full planned length, not the time up to a late tick.
        sluit_sessie(ws, nu, 0);
        if (schema)
            stuur_melding(ws, einde, nu, MeldingSoort::Scroll, "Sleutel verlopen", "Het slot is weer dicht.");
        else
            stuur_melding(ws, einde, nu, MeldingSoort::Scroll, "Scroll-tijd is op",
                          "Het slot is weer dicht. Verdien meer met een focusronde.");
    }

    if (s.pauseEndsAt && *s.pauseEndsAt <= nu) {
        veranderd = true;
        Moment einde = *s.pauseEndsAt;
        s.pauseEndsAt.reset();
        stuur_melding(ws, einde, nu, MeldingSoort::Pauze, "De vlam is uitgerust",
                      "Pak de vlam voor je volgende ronde.");
    }

    if (!ws.gekoppeld && s.vangnetUitVanaf && *s.vangnetUitVanaf <= nu) {
        veranderd = true;
        s.config.vangnet = false;
        s.vangnetUitVanaf.reset();
    }
    return veranderd;
}

}  // namespace zindra::kern
