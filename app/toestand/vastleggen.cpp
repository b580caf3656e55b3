#include "app/toestand/vastleggen.hpp"

#include <utility>
#include <variant>

#include "app/basis/afgifte.hpp"
#include "app/basis/log.hpp"
#include "app/toestand/melding.hpp"
#include "kern/reken.hpp"
#include "kern/secties.hpp"

namespace zindra::app::toestand {

using kern::Json;
using kern::JsonObject;
using kern::Moment;

namespace {

constexpr std::string_view doel_kern = "zindra_lib::kern";
constexpr std::string_view doel_opslag = "zindra_lib::opslag";
constexpr std::int64_t schrijf_log_afstand = 60'000;

constexpr const char* wek_secties[] = {"sessie", "scroll", "config", "sleutel", "vangnet", "bureaublad"};

template <class... F>
struct Bezoeker : F... {
    using F::operator()...;
};

}  // namespace

AppVastlegger::AppVastlegger(basis::AppContext& ctx, Buitenwereld wereld, AppEigenschappen eigenschappen,
                             opslag::Bestandsdiensten& diensten)
    : ctx_(ctx), wereld_(wereld), eig_(std::move(eigenschappen)), diensten_(diensten) {}

void AppVastlegger::zend(std::string_view naam, std::string payload) {
    if (!wereld_.vensters || !wereld_.snel) return;
    Vensters* v = wereld_.vensters;
    wereld_.snel->geef_af([v, n = std::string(naam), p = std::move(payload)] { v->zend(n, p); });
}

void AppVastlegger::zend(std::string_view naam, std::shared_ptr<const std::string> payload) {
    if (!wereld_.vensters || !wereld_.snel) return;
    Vensters* v = wereld_.vensters;
    wereld_.snel->geef_af([v, n = std::string(naam), p = std::move(payload)] { v->zend(n, *p); });
}

void AppVastlegger::leg_vast(Toestand& t, Moment nu) {
    auto& ws = t.werkstaat;

    // 1. Effects, in queue order.
    bool schone_lei = false;
    auto gevolgen = std::exchange(ws.gevolgen, {});
    for (auto& g : gevolgen) {
        std::visit(Bezoeker{
                       [&](kern::Bericht& b) {
                           zend("bericht", kern::json_schrijf(Json(JsonObject{
                                               {"tekst", std::move(b.tekst)}, {"stijl", kern::stijl_woord(b.stijl)}})));
                       },
                       [&](kern::Feest& f) {
                           zend("viering", kern::json_schrijf(Json(JsonObject{{"rondesVandaag", f.rondesVandaag},
                                                                              {"doel", f.doel},
                                                                              {"verdiendeMinuten", f.verdiendeMinuten},
                                                                              {"doelGehaald", f.doelGehaald},
                                                                              {"langePauze", f.langePauze}})));
                       },
                       [&](kern::Melding& m) {
                           if (!t.voorkeuren.meldingen || !wereld_.meldingen || !wereld_.traag) return;
                           Meldingen* md = wereld_.meldingen;
                           wereld_.traag->geef_af([md, titel = std::move(m.titel), tekst = std::move(m.tekst)] {
                               toon_melding(md, titel, tekst);
                           });
                       },
                       [&](kern::SchoneLei&) { schone_lei = true; },
                   },
                   g);
    }

    // 2. A clean slate wipes the group's shared data at the next sync.
    if (schone_lei && t.boek.koppeling) {
        t.boek.wachtrij.clear();
        t.boek.server = kern::ServerStand{};
        t.boek.wisGepland = true;
    }

    // 3. Facts go to the sync queue while linked and are dropped otherwise.
    auto feiten = std::exchange(ws.feiten, {});
    if (t.boek.koppeling)
        for (auto& f : feiten) t.boek.wachtrij.push_back(std::move(f));

    // 4. The view model, only when its text changed.
    if (auto beeld = beeld_.nieuw(t, nu, ctx_, eig_)) zend("beeld", std::move(beeld));

    // 5. The data file and its backup, only when their text changed.
    schrijf_opslag(t, nu);

    // 6. The menu bar, only when what it shows changed. It reads what the view
    // reads: while the view rests, only a countdown moves it.
    if (wereld_.menubalk && wereld_.snel && !(beeld_.rustte() && !menubalkTelt_)) {
        MenubalkStand nieuw = bereken_menubalk(t, nu, eig_);
        menubalkTelt_ = nieuw.aftellen;
        if (auto oud = menubalk_.vervang(nieuw)) {
            Menubalk* mb = wereld_.menubalk;
            wereld_.snel->geef_af([mb, nieuw = std::move(nieuw), oud = std::move(*oud)] { mb->pas_toe(nieuw, oud); });
        }
    }

    // 7. Start at login, at the start of a need and again whenever the entry
    // was changed from outside while the need lasts (a user who removes it or
    // switches it off in the desktop's settings would otherwise end the lock
    // at the next logout).
    const auto& c = ws.staat.config;
    bool nodig = c.vangnet || (c.slotModus == kern::SlotModus::Schema && c.uitweg == kern::Uitweg::Kluis);
    if (nodig && wereld_.meestarten && wereld_.traag && (!t.meestartenGezet || wereld_.meestarten->veranderd())) {
        Meestarten* ms = wereld_.meestarten;
        wereld_.traag->geef_af([ms] { ms->zet_aan(); });
    }
    t.meestartenGezet = nodig;

    // 8. Wake the sync when there is something to send.
    wek_sync_als_nodig(t, nu);
}

namespace {

std::optional<struct stat> kijk(const std::filesystem::path& pad) {
    struct stat st {};
    if (::stat(pad.c_str(), &st) != 0) return std::nullopt;
    return st;
}

bool zelfde(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

bool AppVastlegger::van_buiten_veranderd(const Toestand& t) const {
    if (!geschreven_) return false;
    auto st = kijk(t.paden.hoofdpad);
    const Kenmerk& k = *geschreven_;
    return !st || st->st_dev != k.apparaat || st->st_ino != k.inode || st->st_size != k.grootte ||
           !zelfde(st->st_mtim, k.gewijzigd) || !zelfde(st->st_ctim, k.veranderd);
}

void AppVastlegger::schrijf_opslag(Toestand& t, Moment nu) {
    // The data file holds the program's state, and only that: an outside
    // change while it runs (an edit that would take sites off the lock at the
    // next start, a removal) is replaced at the next beat.
    if (van_buiten_veranderd(t)) {
        basis::log_waarschuwing(doel_opslag, "het gegevensbestand is van buiten veranderd: Zindra zet zijn eigen stand terug");
        geschreven_.reset();
        opslagBewaard_ = false;
        opgeslagen_.reset();
    }
    // The document is a function of the state alone: unchanged since the last
    // text that was written, it is not even built.
    if (opgeslagen_ == t.wijziging) return;
    // A text equal to the last one built is written only when that one is not
    // on disk yet (its write failed).
    bool nieuw = opslag_.ververs(t);
    if (!nieuw && opslagBewaard_) {
        opgeslagen_ = t.wijziging;
        return;
    }
    auto delen = opslag_.delen();
    opslagBewaard_ = false;
    // Kept outside first: a kill between the two still leaves the newest.
    if (nieuw && wereld_.bewaarkopie) wereld_.bewaarkopie->bewaar(t.paden.hoofdpad, delen);

    if (auto r = schrijf_veilig(t.paden.hoofdpad, delen, diensten_); !r) {
        // Whatever this pass's caller asked for is not on disk, also when it
        // changed nothing in memory (a repeat of a change that failed before).
        t.onbewaard = true;
        std::string oorzaak = r.error().message();
        if (oorzaak != laatsteSchrijfFout_ || kern::min_sat(nu, laatsteSchrijfLog_) >= schrijf_log_afstand) {
            basis::log_fout(doel_kern, "bewaren mislukt: {}", oorzaak);
            // Also for changes no command made (the clock, the guard, the sync).
            zend("bericht", kern::json_schrijf(Json(JsonObject{{"tekst", std::string(tekst_bewaren_mislukt)},
                                                               {"stijl", kern::stijl_woord(kern::BerichtStijl::Waarschuwing)}})));
            laatsteSchrijfFout_ = std::move(oorzaak);
            laatsteSchrijfLog_ = nu;
        }
        return;  // not on disk: the next commit tries again
    }
    if (!laatsteSchrijfFout_.empty()) {
        basis::log_info(doel_kern, "bewaren lukt weer");
        zend("bericht", kern::json_schrijf(Json(JsonObject{{"tekst", std::string(tekst_weer_bewaard)},
                                                           {"stijl", kern::stijl_woord(kern::BerichtStijl::Succes)}})));
    }
    laatsteSchrijfFout_.clear();
    if (auto st = kijk(t.paden.hoofdpad))
        geschreven_ = Kenmerk{st->st_dev, st->st_ino, st->st_size, st->st_mtim, st->st_ctim};
    else
        geschreven_.reset();

    if (t.paden.reservepad) {
        if (auto r = schrijf_veilig(*t.paden.reservepad, delen, diensten_); r) {
            ctx_.reserveWaarschuwing.store(false);
        } else if (!ctx_.reserveWaarschuwing.exchange(true)) {
            basis::log_waarschuwing(doel_opslag, "de reservekopie bijwerken mislukt: {}", r.error().message());
        }
    }
    opslagBewaard_ = true;
    opgeslagen_ = t.wijziging;
}

void AppVastlegger::wek_sync_als_nodig(Toestand& t, Moment nu) {
    if (!t.boek.koppeling) return;
    auto wek = [&] {
        if (wereld_.sync) wereld_.sync->wek();
    };
    const auto& s = t.werkstaat.staat;
    if (s.config.vangnet && s.vangnetUitVanaf && *s.vangnetUitVanaf <= nu &&
        kern::min_sat(nu, t.vangnetGewekt) >= vangnet_wek_afstand) {
        t.vangnetGewekt = nu;
        wek();
        return;
    }
    if (t.boek.wisGepland || !t.boek.wachtrij.empty()) {
        wek();
        return;
    }
    for (std::string_view sectie : wek_secties) {
        // Only the session's section depends on the moment; the others were
        // found equal to their base at this change count already.
        if (sectie != "sessie" && secties_gelijk_ == t.wijziging) continue;
        if (kern::sectie_gewijzigd(t.boek.basis, sectie, s, t.bureaublad, nu)) {
            wek();
            return;
        }
    }
    secties_gelijk_ = t.wijziging;
}

}  // namespace zindra::app::toestand
