#include "app/proces/opstart.hpp"

#include "app/bureaublad/afsluiten.hpp"
#include "app/toestand/beeld.hpp"
#include "app/bijwerken/bijwerk_taak.hpp"
#include "app/bijwerken/bijwerken.hpp"
#include "app/bureaublad/bladmenu.hpp"
#include "app/bureaublad/bureau.hpp"
#include "app/bureaublad/diensten.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/toestand/klok.hpp"
#include "app/basis/hartslag.hpp"
#include "app/proces/klokdraad.hpp"
#include "app/basis/log.hpp"
#include "app/basis/taken.hpp"
#include "app/toestand/melding.hpp"
#include "app/opdrachten/opdrachten.hpp"
#include "app/opslag/opslag.hpp"
#include "app/slot/slotserver.hpp"
#include "app/bureaublad/sneltoets.hpp"
#include "app/sync/sync_bewaak.hpp"
#include "app/bureaublad/vensters.hpp"
#include "app/opslag/versieboek.hpp"
#include "app/slot/wachter.hpp"
#include "app/proces/installatie_terug.hpp"
#include "app/proces/waakhond.hpp"
#include "app/bureaublad/appmenu.hpp"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>

namespace zindra::app {

namespace {

// The watchdog's care in the clock thread: once a second, a child that has
// gone is replaced. A failure ends only that beat.
void bewaak_lus(Taken& taken, const std::shared_ptr<Waakhond>& hond, std::stop_token st) {
    for (;;) {
        auto nu = std::chrono::system_clock::now().time_since_epoch();
        if (!taken.slaap(st, klok_wachttijd(std::chrono::duration_cast<std::chrono::milliseconds>(nu).count()))) return;
        try {
            hond->bewaak();
        } catch (...) {
            meld_paniek(std::current_exception());
            log_fout("zindra_lib::hartslag", "{}: deze slag is afgebroken; de lus loopt door", "bewaking");
        }
    }
}

// The clock thread proper: one beat about 5 ms after every whole second of the
// application clock. A beat catches its own failures, so the loop ends only
// when the shell's tasks stop.
void klok_lus(Taken& taken, KlokOmgeving& o, std::stop_token st) {
    while (taken.slaap(st, klok_wachttijd(klok_nu(o.gedeeld.context())))) klok_slag(o);
}

void start_klok(schil::Schil& s, const std::shared_ptr<Waakhond>& hond) {
    auto taken = s.beheerd().vind<Taken>();
    if (!taken) {
        log_fout("zindra_lib", "geen takenlijst voor {}", "zindra-klok");
        return;
    }
    auto gedeeld = s.beheerd().vind<Gedeeld>();
    if (!gedeeld) {
        // Without shared state (tests of the process roles) only the watchdog needs care.
        taken->lus("zindra-klok", [t = taken.get(), hond](std::stop_token st) { bewaak_lus(*t, hond, st); });
        return;
    }
    auto o = std::make_shared<KlokOmgeving>(s, *gedeeld, hond.get());
    if (auto wacht = s.beheerd().vind<Installatiewacht>())
        o->bewaak_installatie = [wacht] { wacht->bewaak(std::chrono::steady_clock::now()); };
    if (auto wachter = s.beheerd().vind<Wachter>()) {
        o->wachter_stil_nu = [g = gedeeld.get()] { return wachter_stil(g->context().hartslag.load(), systeemtijd_ms()); };
        o->start_wachter = [t = taken.get(), wachter] { start_wachter(*t, wachter); };
    }
    // The loop keeps the watchdog record alive.
    taken->lus("zindra-klok", [t = taken.get(), o = std::move(o), hond](std::stop_token st) { klok_lus(*t, *o, st); });
}

// The menu-bar item: while the windows are hidden it is the way to the program.
std::expected<void, std::string> bouw_blad(schil::Schil& s) {
    auto d = s.beheerd().vind<AppDiensten>();
    if (!d || !d->blad) return {};
    return d->blad->bouw([&s](std::string id) { bij_bladmenu(s, id); });
}

// The global shortcut as the user left it (on unless switched off).
void zet_sneltoets_op(schil::Schil& s) {
    auto d = s.beheerd().vind<AppDiensten>();
    if (!d) return;
    auto gedeeld = s.beheerd().vind<Gedeeld>();
    bool aan = !gedeeld || gedeeld->lees([](const Toestand& t) { return t.voorkeuren.sneltoets; });
    zet_sneltoets(d->sneltoets, aan, d->proef);
}

// Back after an unexpected stop during a round or a closed vault: say so. The
// daemon may be slow to answer, so the notification goes from a task.
void meld_terugkeer(schil::Schil& s) {
    auto gedeeld = s.beheerd().vind<Gedeeld>();
    auto tekst = gedeeld ? terugkeer_melding(*gedeeld) : std::nullopt;
    log_info("zindra_lib::stoppen", "teruggebracht na onverwacht stoppen");
    auto d = s.beheerd().vind<AppDiensten>();
    if (!tekst || !d) return;
    op_achtergrond(s, "zindra-melding",
                   [d, t = std::move(*tekst)](std::stop_token) { toon_melding(d->meldingen, "Zindra is terug", t, d->proef); });
}

// The lock page's server, once the shared state exists and its token is whole;
// it lives as long as the shell's registry.
void start_slotpagina(schil::Schil& s) {
    auto gedeeld = s.beheerd().vind<Gedeeld>();
    if (!gedeeld || !gedeeld->lees([](const Toestand& t) { return t.voorkeuren.slotToken.size() >= 32; })) return;
    s.beheerd().beheer(Slotserver::start(*gedeeld, [&s] { open_hoofdvenster_op(s, "vlam", "sleutel"); }));
}

// Shows one in-app message a few seconds after start-up, when the page is up.
void meld_later(schil::Schil& s, Opstartbericht b) {
    op_achtergrond_na(s, "zindra-melding", std::chrono::seconds(4),
                      [&s, b = std::move(b)](std::stop_token) { toon_bericht(s, b.tekst, b.stijl); });
}

}  // namespace

std::expected<void, std::string> zet_app_op(schil::Schil& s, StartOpties opties) {
    auto datamap = data_map();
    if (!datamap) return std::unexpected(std::string("de gegevensmap is onbekend: HOME ontbreekt"));
    installeer_logboek(Logboek::open(*datamap));
    installeer_paniek_haak();
    auto gedeeld = s.beheerd().vind<Gedeeld>();
    std::string versie(gedeeld ? gedeeld->context().app_versie() : standaard_versie);
    log_info("zindra_lib", "Zindra {} start ({})", versie, "linux");

    start_slotpagina(s);
    if (auto r = bouw_blad(s); !r) return std::unexpected(r.error());
    bouw_menubalk(s);
    if (auto r = bouw_hoofdvenster(s, !opties.verborgen); !r) return std::unexpected(r.error());
    // From here on the quit guard may refuse a quit.
    s.beheerd().beheer(std::make_shared<AppGreep>());
    zet_sneltoets_op(s);

    Herstart herstart{opties.herstart_tijd, opties.herstart_teller};
    // Normally main started the watchdog before anything else; its failure is told here.
    auto eerste = s.beheerd().vind<EersteWaakhond>();
    if (eerste && eerste->genomen) eerste = nullptr;
    auto kind = eerste ? std::move(eerste->kind) : start_waakhond(*datamap, herstart);
    if (eerste) eerste->genomen = true;
    if (!kind) log_waarschuwing("zindra_lib::waakhond", "de waakhond kon niet starten: {}", kind.error());
    // The first tick and commit: only now, as the one instance, may the data file be written.
    if (gedeeld) {
        try {
            gedeeld->tik();
        } catch (...) {
            meld_paniek(std::current_exception());
        }
    }

    if (gedeeld) s.beheerd().beheer(maak_wachter(s, *gedeeld, systeem_bureau()));

    auto hond = std::make_shared<Waakhond>(*datamap, herstart, kind ? std::optional<Kind>(std::move(*kind)) : std::nullopt);
    // The install's files, held from now on, so a removed install comes back.
    if (auto exe = eigen_pad())
        if (auto wacht = Installatiewacht::neem(*exe)) s.beheerd().beheer(std::shared_ptr<Installatiewacht>(std::move(wacht)));
    s.beheerd().beheer(hond);
    try {
        start_klok(s, hond);
    } catch (const std::system_error& e) {
        log_fout("zindra_lib", "de klok kon niet starten: {}", e.what());
    }
    if (auto wachter = s.beheerd().vind<Wachter>())
        if (auto taken = s.beheerd().vind<Taken>()) start_wachter(*taken, wachter);
    // The link's token goes out, then the sync and the live channel start.
    if (auto net = s.beheerd().vind<Net>()) start_sync(std::move(net));
    // The update task, only where this copy can replace itself.
    if (auto bijwerken = s.beheerd().vind<BijwerkApp>(); bijwerken && bijwerken->eig.kanBijwerken)
        start_bijwerk_taak(std::move(bijwerken));
    else if (bijwerken)
        // A system package or a build folder: someone else brings the new version.
        log_info(bijwerk_doel, "bijwerken kan hier niet: deze kopie zoekt niet naar nieuwe versies");
    if (opties.herstart_teller != 0) meld_terugkeer(s);

    // What happened before this start, told once the page is up.
    auto notities = s.beheerd().vind<Opstartnotities>();
    if (notities) {
        if (notities->vorige_versie)
            log_info("zindra_lib::bijwerken", "bijgewerkt van versie {} naar {}", *notities->vorige_versie, versie);
        if (notities->mislukte_update)
            log_waarschuwing("zindra_lib::bijwerken", "bijwerken naar versie {} is niet gelukt: hier draait nog {}",
                             *notities->mislukte_update, versie);
        for (auto& b : opstartberichten(*notities, versie, notities->download_adres)) meld_later(s, std::move(b));
    }
    opties.laat_voorgrond_los();
    // An update asked to show the window afterwards, also when started hidden.
    if (notities && notities->onderweg_toon && opties.verborgen) toon_hoofdvenster_apart(s);
    return {};
}

namespace {
std::atomic<bool> sessie_eindigt{false};
}

void bij_app_gebeurtenis(schil::Schil& s, schil::RunGebeurtenis& g) {
    switch (g.soort) {
        case schil::RunSoort::einde:
            if (!g.gevraagd && !sessie_eindigt.load()) {
                // Past the quit guard (a session manager the shell obeyed by
                // itself, say): a crash, so the watchdog hears nothing and the
                // single-instance name goes with the process, now.
                log_waarschuwing("zindra_lib::stoppen",
                                 "Zindra stopte zonder dat afsluiten mocht: de waakhond brengt Zindra terug");
                std::_Exit(1);
            }
            if (auto hond = s.beheerd().vind<Waakhond>()) hond->meld_stop();
            break;
        case schil::RunSoort::stopverzoek:
            if (!g.code) g.voorkomen = true;  // no window left is no reason to stop
            break;
        case schil::RunSoort::heropen: toon_hoofdvenster_apart(s); break;
    }
}

void meld_sessie_einde() {
    if (!sessie_eindigt.exchange(true)) log_info("zindra_lib::stoppen", "de sessie eindigt");
}

void bij_beeindiging(schil::Schil& s, int signaal) {
    if (sessie_eindigt.load()) {
        s.stop(0);
        return;
    }
    log_waarschuwing("zindra_lib::stoppen", "{} buiten het einde van de sessie: de waakhond brengt Zindra terug",
                     signaal == SIGINT ? "SIGINT" : "SIGTERM");
    std::signal(signaal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signaal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(signaal);
    std::_Exit(128 + signaal);  // should the signal not end us
}

void bij_tweede_start(schil::Schil& s, const std::vector<std::string>& args) {
    if (!heeft_optie(args, "--verborgen")) toon_hoofdvenster_apart(s);
}

std::function<void(schil::Aanroep)> opdracht_afhandelaar(const Opdrachtomgeving& omgeving) {
    return [&omgeving](schil::Aanroep r) {
        // The dispatcher's reply handle answers once, also when a task is dropped unanswered.
        roep_aan(omgeving, Aanroep{std::move(r.naam), std::move(r.args), std::move(r.venster),
                                   Antwoordgreep([antwoord = std::move(r.antwoord)](Uitslag u) { antwoord(std::move(u)); })});
    };
}

schil::Afhandelaars app_afhandelaars(schil::Schil& s, const Opdrachtomgeving& omgeving) {
    schil::Afhandelaars a;
    a.opdracht = opdracht_afhandelaar(omgeving);
    a.run = [&s](schil::RunGebeurtenis& g) { bij_app_gebeurtenis(s, g); };
    a.sluitverzoek = [&s](std::string_view label) { return bij_sluitverzoek(s, label); };
    a.tweede_start = [&s](std::vector<std::string> args, std::string) { bij_tweede_start(s, args); };
    a.mag_stoppen = [&s] { return bewaak_afsluiten(s, false); };
    a.beeindigd = [&s](int signaal) { bij_beeindiging(s, signaal); };
    a.sessie_eindigt = [] { meld_sessie_einde(); };
    return a;
}

}  // namespace zindra::app
