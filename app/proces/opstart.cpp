#include "app/proces/opstart.hpp"

#include "app/integratie/afsluiten.hpp"
#include "app/toestand/beeld.hpp"
#include "app/bijwerken/bijwerk_taak.hpp"
#include "app/bijwerken/bijwerken.hpp"
#include "app/integratie/bladmenu.hpp"
#include "app/integratie/sessiediensten.hpp"
#include "app/integratie/diensten.hpp"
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
#include "app/integratie/sneltoets.hpp"
#include "app/sync/sync_bewaak.hpp"
#include "app/integratie/vensters.hpp"
#include "app/opslag/versieboek.hpp"
#include "app/slot/wachter.hpp"
#include "app/proces/installatie_terug.hpp"
#include "app/proces/procesdiensten.hpp"
#include "app/proces/waakhond.hpp"
#include "app/integratie/appmenu.hpp"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>

namespace zindra::app::proces {

namespace {

// The clock thread proper: one beat about 5 ms after every whole second of the
// application clock. A beat catches its own failures, so the loop ends only
// when the shell's tasks stop.
void klok_lus(basis::Taken& taken, KlokOmgeving& o, std::stop_token st) {
    while (taken.slaap(st, klok_wachttijd(toestand::klok_nu(o.gedeeld.context())))) klok_slag(o);
}

void meld_beperking(schil::Schil& s, const toestand::Gedeeld& gedeeld, const integratie::AppDiensten& d,
                    const platform::Platform& p, toestand::Beperkingvolger& volger);

bool start_klok(Procesdiensten& d) {
    auto& taken = *d.taken;
    auto& gedeeld = d.hart->gedeeld;
    auto hond = d.waakhond;
    auto o = std::make_shared<KlokOmgeving>(*d.schil, gedeeld, hond.get());
    if (d.installatiewacht)
        o->bewaak_installatie = [wacht = d.installatiewacht.get()] { wacht->bewaak(std::chrono::steady_clock::now()); };
    o->volg_beperking = [&s = *d.schil, &gedeeld, &diensten = std::as_const(d.hart->diensten), &p = std::as_const(d.platform()),
                         volger = std::make_shared<toestand::Beperkingvolger>()] {
        meld_beperking(s, gedeeld, diensten, p, *volger);
    };
    if (auto wachter = d.wachter) {
        o->wachter_stil_nu = [g = &gedeeld] {
            return wachter_stil(g->context().hartslag.load(), slot::systeemtijd_ms());
        };
        o->start_wachter = [t = &taken, wachter] { start_wachter(*t, wachter); };
    }
    // The loop keeps the watchdog record alive; the owner stops it before the install's files go.
    try {
        return taken.lus("zindra-klok", [t = &taken, o = std::move(o), hond](std::stop_token st) { klok_lus(*t, *o, st); });
    } catch (const std::system_error& e) {
        basis::log_fout("zindra_lib", "de klok kon niet starten: {}", e.what());
        return false;
    }
}

// The clock and the guard: without them the program would run on and lock
// nothing. A thread refused for a moment (the user's processes at their
// limit) is asked for again a few times.
bool met_herkansing(const std::function<bool()>& start) {
    for (int poging = 0; poging < 5; ++poging) {
        if (start()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return false;
}

// The menu-bar item: while the windows are hidden it is the way to the program.
std::expected<void, std::string> bouw_blad(schil::Schil& s, const integratie::AppDiensten& d) {
    if (!d.blad) return {};
    return d.blad->bouw([&s](std::string id) { integratie::bij_bladmenu(s, id); });
}

// The global shortcut as the user left it (on unless switched off).
void zet_sneltoets_op(const toestand::Gedeeld& gedeeld, const integratie::AppDiensten& d) {
    bool aan = gedeeld.lees([](const toestand::Toestand& t) { return t.voorkeuren.sneltoets; });
    integratie::zet_sneltoets(d.schil ? d.schil->sneltoets() : nullptr, aan, d.proef);
}

// Back after an unexpected stop during a round or a closed vault: say so. The
// daemon may be slow to answer, so the notification goes from a task.
void meld_terugkeer(schil::Schil& s, toestand::Gedeeld& gedeeld, const integratie::AppDiensten& d) {
    auto tekst = terugkeer_melding(gedeeld);
    basis::log_info("zindra_lib::stoppen", "teruggebracht na onverwacht stoppen");
    if (!tekst) return;
    integratie::op_achtergrond(s, "zindra-melding",
                   [&d, t = std::move(*tekst)](std::stop_token) { toon_melding(d.meldingen, "Zindra is terug", t, d.proef); });
}

// Where this session's window system cannot hide locked applications, one
// notification says so: at start, or when the window system finds it out
// later (a compositor that ignores the first hide); a start at login never
// shows the main window, whose lock card says it too.
void meld_beperking(schil::Schil& s, const toestand::Gedeeld& gedeeld, const integratie::AppDiensten& d,
                    const platform::Platform& p, toestand::Beperkingvolger& volger) {
    auto lijn = p.vensterbeperking ? p.vensterbeperking() : std::nullopt;
    auto tekst = volger.nieuw(gedeeld, std::move(lijn));
    if (!tekst) return;
    integratie::op_achtergrond(s, "zindra-melding", [&d, t = std::move(*tekst)](std::stop_token) {
        toon_melding(d.meldingen, std::string(toestand::beperking_titel), t, d.proef);
    });
}

// The lock page's server, once the shared state exists and its token is whole;
// the process's owner keeps it while the shell stands.
void start_slotpagina(Procesdiensten& d) {
    auto& gedeeld = d.hart->gedeeld;
    if (!gedeeld.lees([](const toestand::Toestand& t) { return t.voorkeuren.slotToken.size() >= 32; })) return;
    d.slotserver =
        slot::Slotserver::start(gedeeld, [s = d.schil.get()] { integratie::open_hoofdvenster_op(*s, "vlam", "sleutel"); });
}

// Shows one in-app message a few seconds after start-up, when the page is up.
void meld_later(schil::Schil& s, opslag::Opstartbericht b) {
    integratie::op_achtergrond_na(s, "zindra-melding", std::chrono::seconds(4),
                      [&s, b = std::move(b)](std::stop_token) { integratie::toon_bericht(s, b.tekst, b.stijl); });
}

}  // namespace

std::expected<void, std::string> zet_app_op(Procesdiensten& d, StartOpties opties) {
    auto datamap = opslag::data_map();
    if (!datamap) return std::unexpected(std::string("de gegevensmap is onbekend: HOME ontbreekt"));
    installeer_logboek(basis::Logboek::open(*datamap));
    basis::installeer_paniek_haak();
    schil::Schil& s = *d.schil;
    toestand::Gedeeld& gedeeld = d.hart->gedeeld;
    const integratie::AppDiensten& diensten = d.hart->diensten;
    std::string versie(gedeeld.context().app_versie());
    basis::log_info("zindra_lib", "Zindra {} start ({})", versie, "linux");

    start_slotpagina(d);
    if (auto r = bouw_blad(s, diensten); !r) return std::unexpected(r.error());
    integratie::bouw_menubalk(s);
    if (auto r = integratie::bouw_hoofdvenster(s, !opties.verborgen); !r) return std::unexpected(r.error());
    // From here on the quit guard may refuse a quit.
    s.omgeving().afsluiten_bewaakt = true;
    zet_sneltoets_op(gedeeld, diensten);

    // Normally main started the watchdog before anything else.
    if (!d.waakhond) d.waakhond = Waakhond::start(*datamap, Herstart{opties.herstart_tijd, opties.herstart_teller});
    d.bewaarkopie.hond = d.waakhond.get();
    // The first tick and commit: only now, as the one instance, may the data file be written.
    try {
        gedeeld.tik();
    } catch (...) {
        basis::meld_paniek(std::current_exception());
    }

    d.wachter = slot::maak_wachter(s, gedeeld, d.platform());

    if (auto fout = d.waakhond->neem_aan())
        basis::log_waarschuwing("zindra_lib::waakhond", "de waakhond kon niet starten: {}", *fout);
    // The install's files, held from now on (normally since main began), so
    // a removed install comes back whole.
    if (!d.installatiewacht) d.installatiewacht = neem_installatie();
    bool klok = met_herkansing([&d] { return start_klok(d); });
    bool wachter = !d.wachter || met_herkansing([&d] { return slot::start_wachter(*d.taken, d.wachter); });
    // Held short for good (a process limit put on it): a start that fails,
    // and its watchdog, which has its own limits, brings back a copy that
    // has them. Without a watchdog it runs on as it can.
    if ((!klok || !wachter) && d.waakhond->kind_pid())
        return std::unexpected(std::string(!klok ? "de klok" : "de wachter") + " kon niet starten: geen draad te krijgen");
    // The link's token goes out, then the sync and the live channel start.
    if (d.net) start_sync(d.net);
    // The update task, only where this copy can replace itself.
    if (d.bijwerken && d.bijwerken->eig.kanBijwerken)
        bijwerken::start_bijwerk_taak(d.bijwerken);
    else if (d.bijwerken)
        // A system package or a build folder: someone else brings the new version.
        basis::log_info(bijwerken::bijwerk_doel, "bijwerken kan hier niet: deze kopie zoekt niet naar nieuwe versies");
    if (opties.herstart_teller != 0) meld_terugkeer(s, gedeeld, diensten);

    // What happened before this start, told once the page is up.
    const opslag::Opstartnotities& notities = d.hart->notities;
    if (notities.vorige_versie)
        basis::log_info("zindra_lib::bijwerken", "bijgewerkt van versie {} naar {}", *notities.vorige_versie, versie);
    if (notities.mislukte_update)
        basis::log_waarschuwing("zindra_lib::bijwerken", "bijwerken naar versie {} is niet gelukt: hier draait nog {}",
                         *notities.mislukte_update, versie);
    for (auto& b : opstartberichten(notities, versie, notities.download_adres)) meld_later(s, std::move(b));
    opties.laat_voorgrond_los();
    // An update asked to show the window afterwards, also when started hidden.
    if (notities.onderweg_toon && opties.verborgen) integratie::toon_hoofdvenster_apart(s);
    return {};
}

namespace {
std::atomic<bool> sessie_eindigt{false};
}

void bij_app_gebeurtenis(schil::Schil& s, Waakhond* hond, schil::RunGebeurtenis& g) {
    switch (g.soort) {
        case schil::RunSoort::Einde:
            if (!g.gevraagd && !sessie_eindigt.load()) {
                // Past the quit guard (a session manager the shell obeyed by
                // itself, say): a crash, so the watchdog hears nothing and the
                // single-instance name goes with the process, now.
                basis::log_waarschuwing("zindra_lib::stoppen",
                                 "Zindra stopte zonder dat afsluiten mocht: de waakhond brengt Zindra terug");
                std::_Exit(1);
            }
            if (hond && hond->aangenomen()) hond->meld_stop();
            break;
        case schil::RunSoort::Stopverzoek:
            if (!g.code) g.voorkomen = true;  // no window left is no reason to stop
            break;
        case schil::RunSoort::Heropen: integratie::toon_hoofdvenster_apart(s); break;
    }
}

void meld_sessie_einde() {
    if (!sessie_eindigt.exchange(true)) basis::log_info("zindra_lib::stoppen", "de sessie eindigt");
}

void bij_beeindiging(schil::Schil& s, int signaal) {
    if (sessie_eindigt.load()) {
        s.stop(0);
        return;
    }
    basis::log_waarschuwing("zindra_lib::stoppen", "{} buiten het einde van de sessie: de waakhond brengt Zindra terug",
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
    if (!heeft_optie(args, "--verborgen")) integratie::toon_hoofdvenster_apart(s);
}

std::function<void(schil::Aanroep)> opdracht_afhandelaar(const opdrachten::Opdrachtomgeving& omgeving) {
    return [&omgeving](schil::Aanroep r) {
        // The dispatcher's reply handle answers once, also when a task is dropped unanswered.
        opdrachten::roep_aan(omgeving, opdrachten::Aanroep{std::move(r.naam), std::move(r.args), std::move(r.venster),
                                   opdrachten::Antwoordgreep([antwoord = std::move(r.antwoord)](opdrachten::Uitslag u) { antwoord(std::move(u)); })});
    };
}

schil::Afhandelaars app_afhandelaars(Procesdiensten& d) {
    schil::Afhandelaars a;
    a.opdracht = opdracht_afhandelaar(d.hart->omgeving);
    a.run = [&d](schil::RunGebeurtenis& g) { bij_app_gebeurtenis(*d.schil, d.waakhond.get(), g); };
    a.sluitverzoek = [&d](std::string_view label) { return integratie::bij_sluitverzoek(*d.schil, label); };
    a.tweede_start = [&d](std::vector<std::string> args, std::string) { bij_tweede_start(*d.schil, args); };
    a.mag_stoppen = [&d] { return integratie::bewaak_afsluiten(*d.schil, integratie::Afsluitvraag::Gebruiker); };
    a.beeindigd = [&d](int signaal) { bij_beeindiging(*d.schil, signaal); };
    a.sessie_eindigt = [] { meld_sessie_einde(); };
    return a;
}

}  // namespace zindra::app::proces
