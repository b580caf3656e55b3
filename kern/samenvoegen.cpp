/*
 * Merges one answer of the sync service into the local state, the lock lists and the book that
 * records what was agreed. voeg_samen first settles the queue of facts, then takes over or merges
 * each section, and finally rebuilds the sums from the group's totals plus the facts still queued.
 * Samenvoeger holds the rules per section and writes straight into the caller's state. The order
 * matters: rules may queue facts, which the sums must include, and each section's new base is
 * stored only after the old one has served the comparison.
 */
#include "kern/samenvoegen.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "kern/json_gelijk.hpp"
#include "kern/kalender.hpp"
#include "kern/lijsten.hpp"
#include "kern/reken.hpp"
#include "kern/sectie_lezen.hpp"
#include "kern/secties.hpp"
#include "kern/stempels.hpp"
#include "kern/vlam.hpp"

namespace zindra::kern {

namespace {

bool bevat(const std::vector<std::string>& lijst, std::string_view x) {
    return std::find(lijst.begin(), lijst.end(), x) != lijst.end();
}

// An empty `eigen` gives true, so a side without stamps gives way to the other.
bool alle_bekend(const std::vector<Moment>& eigen, const std::vector<Moment>& andere) {
    return std::all_of(eigen.begin(), eigen.end(), [&](Moment m) { return stempel_bekend(andere, m); });
}

// Everything one section's merge step needs.
struct Sectie {
    // References only, into the answer and the locals of one turn of the loop in voeg_samen; a
    // Sectie must not outlive that turn.
    const std::string& naam;
    const std::optional<Basis>& basis;
    const Staat& hun;
    const Bureaublad& hun_lijsten;
};

class Samenvoeger {
public:
    // s_ is ws.staat itself, not a copy: what a rule changes is seen at once through ws_ and in
    // voeg_samen.
    Samenvoeger(Boek& boek, Werkstaat& ws, Bureaublad& lijsten, Moment nu)
        : boek_(boek), ws_(ws), s_(ws.staat), lijsten_(lijsten), nu_(nu) {}

    void neem_over(const Sectie& sec, Overname overname) {
        neem_sectie_over(sec.naam, s_, lijsten_, sec.hun, sec.hun_lijsten, overname);
    }

    void voeg_samen(const Sectie& sec) {
        if (sec.naam == "bureaublad") return bureaublad(sec);
        if (sec.naam == "sleutel") return sleutel(sec);
        if (sec.naam == "vangnet") return vangnet(sec);
        if (sec.naam == "sessie") return sessie(sec);
        if (sec.naam == "scroll") return scroll(sec);
        if (sec.naam == "config") return config(sec);
        neem_over(sec, Overname::HoudDoeldag);  // no merge rule ("rollen" and any other)
    }

    // Facts the merge makes go to the queue, not to the working record's new
    // facts: the sums rebuilt at the end must already count them.
    void wacht_rij_in(Feit f) { boek_.wachtrij.push_back(std::move(f)); }

    // Takes the facts from index `vanaf` on and leaves earlier ones in place. `vanaf` must not
    // exceed the present size, or the resize would add empty facts.
    void neem_nieuwe_feiten(std::size_t vanaf) {
        for (std::size_t i = vanaf; i < ws_.feiten.size(); ++i) wacht_rij_in(std::move(ws_.feiten[i]));
        ws_.feiten.resize(vanaf);
    }

private:
    void bureaublad(const Sectie& sec) {
        // `leeg` only serves to satisfy pas_sectie_toe. Without a base all base lists are empty,
        // so nothing counts as removed and the merge keeps the entries of both sides.
        Staat leeg;
        Bureaublad basis;
        if (sec.basis) pas_sectie_toe("bureaublad", sec.basis->w, leeg, basis);
        const Bureaublad& hun = sec.hun_lijsten;
        lijsten_.sites = voeg_sites_samen(hun.sites, basis.sites, lijsten_.sites);
        lijsten_.macos = voeg_lijsten_samen(hun.macos, basis.macos, lijsten_.macos);
        lijsten_.windows = voeg_lijsten_samen(hun.windows, basis.windows, lijsten_.windows);
        lijsten_.linux = voeg_lijsten_samen(hun.linux, basis.linux, lijsten_.linux);
    }

    // The later of the two moments stays, so a merge cannot shorten a wait.
    void sleutel(const Sectie& sec) {
        // Absent counts as earlier than any moment; optional orders it so.
        s_.volgendeSleutelVanaf = std::max(s_.volgendeSleutelVanaf, sec.hun.volgendeSleutelVanaf);
    }

    void vangnet(const Sectie& sec) {
        if (!sec.basis) return neem_over(sec, Overname::HoudDoeldag);
        // A switch-off asked or withdrawn here since the base stays.
        if (s_.vangnetUitVanaf != lees_getal_lid(sec.basis->w, "uitVanaf")) return;
        neem_over(sec, Overname::HoudDoeldag);
    }

    // The start stamp of the last round this side has finished, if any. A burning phase whose end
    // is absent or past counts as finished; while the round still burns, the one before it is
    // meant.
    static OptMoment klare_ronde(const Staat& x, Moment nu) {
        if (x.phase == Fase::AwaitingHearth) return x.laatsteRondeStart;
        if (x.phase == Fase::Burning) {
            if (!x.roundEndsAt || *x.roundEndsAt <= nu) return x.roundStartedAt;
            return x.laatsteRondeStart;
        }
        return std::nullopt;
    }

    void sessie(const Sectie& sec) {
        const Staat& hun = sec.hun;
        // Both values are taken before neem_over can overwrite the streak. The rule works for a
        // first merge only, since voeg_samen clears `inheems` at its end.
        bool reeks_regel = !sec.basis && boek_.inheems;
        std::int64_t grootste_reeks = std::max(s_.streak, hun.streak);

        auto eigen = ronde_stempels(s_);
        auto andere = ronde_stempels(hun);
        // Theirs wins when a round burns there now or when they know all our rounds. With ours
        // {10, 20} against {10, 20, 30} we give way; against {10, 30} we do not, because 20 would
        // be lost.
        bool hun_wint = (hun.phase == Fase::Burning && hun.roundEndsAt && *hun.roundEndsAt > nu_) ||
                        alle_bekend(eigen, andere);

        // A round that finished on the losing side and the winner does not
        // know is counted before it is overwritten.
        const Staat& verliezer = hun_wint ? s_ : hun;
        const auto& winnaar_stempels = hun_wint ? andere : eigen;
        // Testing against the winner's stamps keeps a round known to both from being counted
        // again. `verliezer` may refer to s_ itself, so this must come before neem_over.
        if (auto klaar = klare_ronde(verliezer, nu_); klaar && !stempel_bekend(winnaar_stempels, *klaar))
            wacht_rij_in(feit_ronde(ws_, ws_.tijdzone, klaar, nu_));

        if (hun_wint) {
            neem_over(sec, Overname::HoudDoeldag);
        } else {
            // Our session stays, but the stamps of both sides go into the record, so that later
            // merges recognise their rounds too.
            s_.rondesGezien = gesorteerde_stempels(eigen, andere);
            s_.lastGoalCelebrationDay = std::max(s_.lastGoalCelebrationDay, hun.lastGoalCelebrationDay);
        }
        if (reeks_regel) s_.streak = grootste_reeks;
    }

    void scroll(const Sectie& sec) {
        const Staat& hun = sec.hun;
        auto eigen = scroll_stempels(s_);
        auto andere = scroll_stempels(hun);
        bool hun_wint = (hun.scrollEndsAt && *hun.scrollEndsAt > nu_) || alle_bekend(eigen, andere);
        if (!hun_wint) {
            s_.sessiesGezien = gesorteerde_stempels(eigen, andere);
            return;
        }
        // The open session here gives way: what it used is recorded first.
        if (s_.scrollEndsAt && s_.scrollStartedAt) {
            // The unused part of our session: with the end 90,500 ms away, feit_sessie receives 90
            // whole seconds. A session they share or already know is skipped, or it would be
            // recorded twice.
            std::int64_t rest_ms = min_sat(*s_.scrollEndsAt, nu_);
            if (rest_ms > 0 && s_.scrollStartedAt != hun.scrollStartedAt && !stempel_bekend(andere, *s_.scrollStartedAt))
                if (auto f = feit_sessie(ws_, ws_.tijdzone, nu_, static_cast<std::uint64_t>(rest_ms / seconde_ms)))
                    wacht_rij_in(std::move(*f));
        }
        neem_over(sec, Overname::HoudDoeldag);
    }

    void config(const Sectie& sec) {
        const Configuratie& lokaal = s_.config;
        // Judged by the group's state, not the local one, so local changes to the lock settings
        // cannot influence the answer.
        bool kluis = kluis_is_dicht(sec.hun, nu_, ws_.tijdzone);
        // Starts from their settings and lays local changes over them. With base 25, local 30 and
        // remote 25 the result is 30; with base 25, local 25 and remote 40 it is 40; if both
        // changed, local wins.
        Configuratie c = sec.hun.config;
        if (!sec.basis) {
            // Without a base there is no telling who changed what: theirs is taken, but the safety
            // net stays on if either side has it on.
            c.vangnet = lokaal.vangnet || c.vangnet;
        } else {
            // Members missing from the base keep the local values.
            Staat b = s_;
            Bureaublad bl;
            pas_sectie_toe("config", sec.basis->w, b, bl);
            const Configuratie& basis = b.config;
            auto lokaal_als_gewijzigd = [](auto& veld, const auto& l, const auto& bv) {
                // A member missing from the base equals the local one in `b`, so it counts as
                // unchanged and their value stands.
                if (!(l == bv)) veld = l;
            };
            lokaal_als_gewijzigd(c.focusMinutes, lokaal.focusMinutes, basis.focusMinutes);
            lokaal_als_gewijzigd(c.shortBreakMinutes, lokaal.shortBreakMinutes, basis.shortBreakMinutes);
            lokaal_als_gewijzigd(c.longBreakMinutes, lokaal.longBreakMinutes, basis.longBreakMinutes);
            lokaal_als_gewijzigd(c.earnMinutes, lokaal.earnMinutes, basis.earnMinutes);
            lokaal_als_gewijzigd(c.dailyGoal, lokaal.dailyGoal, basis.dailyGoal);
            lokaal_als_gewijzigd(c.strictChips, lokaal.strictChips, basis.strictChips);
            lokaal_als_gewijzigd(c.vangnet, lokaal.vangnet, basis.vangnet);
            // While the group's vault is shut, nothing here may loosen it.
            if (!kluis) {
                lokaal_als_gewijzigd(c.slotModus, lokaal.slotModus, basis.slotModus);
                lokaal_als_gewijzigd(c.tijdvakken, lokaal.tijdvakken, basis.tijdvakken);
                lokaal_als_gewijzigd(c.uitweg, lokaal.uitweg, basis.uitweg);
                lokaal_als_gewijzigd(c.sleutelMinuten, lokaal.sleutelMinuten, basis.sleutelMinuten);
            }
        }
        begrens_config(c);
        // Comes last because `lokaal` refers to s_.config and would change along with it.
        s_.config = std::move(c);
    }

    Boek& boek_;
    Werkstaat& ws_;
    Staat& s_;
    Bureaublad& lijsten_;
    Moment nu_;
};

}  // namespace

SamenvoegUitslag voeg_samen(Boek& boek, const Verzonden& verzonden, const SyncAntwoord& antwoord, Werkstaat& ws,
                            Bureaublad& lijsten, Moment nu) {
    SamenvoegUitslag uit;
    // The group's data must be wiped before anything of it is taken.
    if (boek.wisGepland && !verzonden.wis) {
        uit.meer = true;
        return uit;
    }
    Staat& s = ws.staat;
    Samenvoeger voeger(boek, ws, lijsten, nu);

    const std::string ik = boek.koppeling ? boek.koppeling->apparaat : std::string();

    // Queue.
    bool zelfde_tijdperk = antwoord.tijdperk == verzonden.tijdperk;
    // A different epoch is expected after our own wipe, so that case does not count as outdated.
    // Before a first sync there is no epoch to have left, so the queue is kept.
    bool verouderd = !zelfde_tijdperk && !verzonden.wis;
    bool tijdperk_reset = verouderd && boek.laatsteSync.has_value();
    if (verouderd) {
        if (boek.laatsteSync) boek.wachtrij.clear();  // facts of an epoch the group has left
    } else {
        const std::unordered_set<std::string_view> gestuurd(verzonden.feiten.begin(), verzonden.feiten.end());
        // Facts sent leave the queue, because the sums below add the queue to the group's totals
        // and would count them twice. Facts made after sending are not in `gestuurd` and stay.
        std::erase_if(boek.wachtrij, [&](const Feit& f) { return gestuurd.contains(f.id); });
        if (verzonden.wis) boek.wisGepland = false;
    }
    // Facts made since the last commit belong in the queue before the sums
    // are rebuilt from it (the commit would move them there anyway).
    voeger.neem_nieuwe_feiten(0);

    // The group's figures.
    boek.server.totalen = antwoord.totalen;
    // A full answer replaces all days; a partial one overwrites just the days it names.
    if (antwoord.volledig) boek.server.dagen.clear();
    for (const auto& [dag, som] : antwoord.dagen) boek.server.dagen.insert_or_assign(dag, som);

    // Sections, in name order (the map's order).
    for (const auto& [naam, stand] : antwoord.registers) {
        boek.ruw.insert_or_assign(naam, stand.w);
        // Must be taken before any rule runs: it is the yardstick for local changes and, further
        // down, for what the merge altered.
        auto voor = sectie_json(naam, s, lijsten, nu);

        auto gestuurd = verzonden.registers.find(naam);
        bool is_gestuurd = gestuurd != verzonden.registers.end();
        bool aanvaard = is_gestuurd && !bevat(antwoord.afgewezen, naam);
        // Covers a value last written by this device that was not accepted in this exchange.
        // Without a link `ik` is empty and must not match an empty `door`.
        bool mijn = !aanvaard && !ik.empty() && stand.door == ik;

        std::optional<Basis> basis;
        if (const Basis* b = zoek_register(boek.basis, naam)) basis = *b;

        // Their section is laid over a copy of our state, so the rules can read it as a complete
        // Staat.
        Staat hun = s;
        Bureaublad hun_lijsten = lijsten;
        pas_sectie_toe(naam, stand.w, hun, hun_lijsten);
        Json hun_json = zoals_gedeeld(naam, sectie_json(naam, hun, hun_lijsten, nu).value_or(Json()), stand.w);

        Sectie sec{naam, basis, hun, hun_lijsten};
        SlotModus oude_modus = s.config.slotModus;
        std::size_t feiten_voor = ws.feiten.size();

        if (aanvaard) {
            // A local change made after sending stays and goes out next round.
            if (voor && json_gelijk(*voor, gestuurd->second)) voeger.neem_over(sec, Overname::HoudDoeldag);
        } else {
            bool ongewijzigd = false;
            // A section that was sent but refused does not count as unchanged and goes to the
            // merge. With a local value but no base, nothing shows that it is unchanged either.
            if (!is_gestuurd) ongewijzigd = !voor || (basis && json_gelijk(*voor, basis->w));
            if (mijn) {
                // Our own value the service holds already; nothing to take.
            } else if (tijdperk_reset && (naam == "sessie" || naam == "scroll" || naam == "sleutel")) {
                voeger.neem_over(sec, Overname::ZoalsGeleverd);
            } else if (ongewijzigd) {
                voeger.neem_over(sec, Overname::HoudDoeldag);
            } else {
                voeger.voeg_samen(sec);
            }
        }

        // A session open under the old lock mode ends as that mode would end it.
        if (s.config.slotModus != oude_modus) {
            sluit_sessie_onder_modus(ws, oude_modus, nu);
            // The queue was filled from the new facts before this loop, so facts made by closing
            // the session must be moved separately.
            voeger.neem_nieuwe_feiten(feiten_voor);
        }

        auto na = sectie_json(naam, s, lijsten, nu);
        bool beide_geen = !voor && !na;
        // Absent on both sides is no change; present on one side only is.
        if (!beide_geen && !(voor && na && json_gelijk(*voor, *na))) uit.gewijzigd.emplace_back(naam, stand.door);
        // What stands here now differs from what the group holds, so it must go out in another
        // round.
        if (na && !json_gelijk(*na, hun_json)) uit.meer = true;
        // The base becomes the group's value, even where the local one was kept: the next merge
        // then sees the local value as a change. hun_json is moved from here, so the comparison
        // above must come first.
        boek.basis.insert_or_assign(naam, Basis{stand.v, std::move(hun_json)});
    }

    // Sent, and neither answered nor refused: the service took it as it was.
    for (const auto& [naam, waarde] : verzonden.registers) {
        if (antwoord.registers.contains(naam) || bevat(antwoord.afgewezen, naam)) continue;
        // Creates the entry if there is none; in an existing one only `w` is replaced.
        boek.basis[naam].w = waarde;
    }

    // The safety net goes off once the agreed switch-off time has come.
    if (s.config.vangnet && s.vangnetUitVanaf) {
        Moment t = *s.vangnetUitVanaf;
        const Basis* b = zoek_register(boek.basis, "vangnet");
        // Agreed means that the base, already updated above, holds the same moment. The time is
        // judged by antwoord.nu, not the local `nu`, and a value of 0 or less does not pass.
        if (b && lees_getal_lid(b->w, "uitVanaf") == t && antwoord.nu > 0 && antwoord.nu >= t) {
            s.config.vangnet = false;
            s.vangnetUitVanaf.reset();
            uit.meer = true;
        }
    }

    boek.inheems = false;
    boek.eersteSyncGedaan = true;

    if (boek.koppeling) {
        // Rebuilt from scratch rather than adjusted, so repeated merges do not add up. Group
        // credit 600 with -900 queued gives -300, stored as 0. Without a link the local sums stay
        // as they are.
        std::int64_t tegoed = 0, rondes = 0;
        Dagen::Kaart stats = boek.server.dagen.kaart();
        for (const auto& f : boek.wachtrij) {
            tegoed = plus_sat(tegoed, f.tg);
            rondes = plus_sat(rondes, f.tt);
            if (f.dag) stats[*f.dag] = plus_som(stats[*f.dag], f.som);
        }
        s.tegoedSeconds = std::max<std::int64_t>(0, plus_sat(tegoed, boek.server.totalen.tegoed));
        s.totalRounds = plus_sat(rondes, boek.server.totalen.rondes);
        std::erase_if(stats, [](const auto& dag) { return dag_som_leeg(dag.second); });
        s.stats = std::move(stats);
    }

    boek.versie = antwoord.versie;
    boek.tijdperk = antwoord.tijdperk;
    boek.apparaten = antwoord.apparaten;
    // Set after the epoch checks above, which read its absence as "never synced".
    boek.laatsteSync = nu;
    if (!boek.wachtrij.empty()) uit.meer = true;
    return uit;
}

void leeg_boek(Boek& boek) {
    boek = Boek{};
    // Keeps the rule in `sessie` that saves the larger streak from applying to a book that was
    // emptied.
    boek.inheems = false;
}

}  // namespace zindra::kern
