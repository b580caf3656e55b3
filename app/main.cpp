// Zindra: one executable, three roles. Without options it is the application;
// "--waakhond" and "--aflossing" make it the watchdog or the handover child.
#include "app/bureaublad/afsluiten.hpp"
#include "app/proces/app_kern.hpp"
#include "app/bijwerken/bijwerk_bronnen.hpp"
#include "app/bijwerken/bijwerk_plek.hpp"
#include "app/bijwerken/bijwerken.hpp"
#include "app/basis/draad.hpp"
#include "app/basis/kindproces.hpp"
#include "app/basis/log.hpp"
#include "app/basis/taken.hpp"
#include "app/basis/looptijd.hpp"
#include "app/bureaublad/bureau.hpp"
#include "app/bureaublad/meestarten.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "app/proces/opdrachtregel.hpp"
#include "app/proces/opstart.hpp"
#include "app/bureaublad/sneltoets.hpp"
#include "app/proces/startopties.hpp"
#include "app/sync/sync_bewaak.hpp"
#include "app/bureaublad/vensters.hpp"
#include "app/proces/waakhond.hpp"
#include "app/bureaublad/xdg_meestarten.hpp"
#include "app/config/context.hpp"
#include "schil/blad.hpp"
#include "schil/gtkschil.hpp"
#include "schil/meldingen.hpp"
#include "schil/sneltoets.hpp"
#include "schil/icoonthema.hpp"
#include "schil/systeemvak.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

using namespace zindra;
namespace config = zindra::app::config;

namespace {

// The built-in configuration is built on a thread of its own with an 8 MiB
// stack: decoding the embedded tables needs more than some defaults give. It
// comes before any service, the shell's background work too, so it is a Draad
// of its own rather than one of those tasks.
config::Context bouw_context_apart() {
    std::optional<config::Context> uit;
    try {
        app::Draad draad("zindra-config", [&uit](std::stop_token) { uit = config::bouw_context(); }, 8u << 20);
        draad.wacht();
    } catch (const std::system_error&) {
        std::fputs("Zindra kon niet starten: geen draad voor de configuratie\n", stderr);
        std::abort();
    }
    if (!uit) {
        std::fputs("Zindra kon niet starten: de configuratie is onbruikbaar\n", stderr);
        std::exit(101);
    }
    return std::move(*uit);
}

// The services that live as long as the application, owned here and built in
// the order they stand in; they go in the reverse order, after the shell.
struct Procesdiensten {
    explicit Procesdiensten(std::expected<std::filesystem::path, std::string> starter)
        : meestarten(std::move(starter)) {}

    // First in, last out: command tasks may still answer while the rest ends.
    app::Looptijd looptijd;
    app::SchilVensters vensters;
    app::XdgMeestarten meestarten;
    app::MeestartenAan meestarten_aan{meestarten};
    // Notifications through the desktop's daemon, from the commit's slow lane.
    schil::LibnotifyMeldingen meldingen;
    // The commit applies states to the tray item until the core is gone.
    schil::AppIndicatorBlad blad;
    // The loaded data and the commit's hand-off threads, which use all of the above.
    std::shared_ptr<app::AppKern> kern;
    // The shell's background work; stopped by hand before the shell ends.
    std::shared_ptr<app::Taken> taken = std::make_shared<app::Taken>(looptijd);
};

}  // namespace

int main(int argc, char** argv) {
    app::negeer_sigpipe();
    auto args = app::args_van(argc, argv);
    if (auto code = app::draai_kindrol(args)) return *code;
    // A question at the terminal starts nothing, not even a watchdog.
    if (app::hulp_of_versie(args, {})) {
        auto context = bouw_context_apart();
        std::fputs(app::hulp_of_versie(args, context.identiteit.versie)->c_str(), stdout);
        return 0;
    }
    // Before anything slow: from here on a kill finds a watchdog.
    auto eerste_hond = app::start_eerste_waakhond(args);

    auto context = bouw_context_apart();
    auto opties = app::StartOpties::uit_args(args);
    schil::SchilOpties so;
    so.app_id = std::string(context.identiteit.identificatie);
    so.csp = context.beleid;
    so.versie = std::string(context.identiteit.versie);
    so.bestanden = [](std::string_view pad) -> std::optional<schil::UiBestand> {
        auto b = config::zoek_bestand(pad);
        if (!b) return std::nullopt;
        return schil::UiBestand{std::string(b->mime), std::move(b->inhoud)};
    };
    app::AppEigenschappen eig;
    eig.vanSchijfkopie = app::van_schijfkopie();
    // Whether this copy can update itself is decided once, where it lies now.
    if (auto exe = app::eigen_pad()) {
        eig.kanBijwerken = app::kan_bijwerken(context.bijwerken.bronnen, *exe, eig.vanSchijfkopie);
        eig.bundelSchrijfbaar = app::bundel_schrijfbaar(*exe);
    }
    eig.pagina = app::download_adres(context.bijwerken.bronnen);
    eig.beperking = app::systeem_bureau().beperking;
    // Start at login through the desktop's autostart folder, by the launcher
    // that an update leaves in place.
    auto starter = app::eigen_pad();
    if (starter) starter = app::stabiel_pad(*starter);
    Procesdiensten d(std::move(starter));
    app::Buitenwereld wereld{&d.vensters};
    wereld.meldingen = &d.meldingen;
    wereld.menubalk = &d.blad;
    wereld.meestarten = &d.meestarten_aan;
    d.kern = app::AppKern::laad(d.looptijd, wereld, std::move(eig), context.identiteit.versie);
    if (!d.kern) {
        std::fputs("Zindra kon niet starten: de gegevensmap is onbekend: HOME ontbreekt\n", stderr);
        return 1;
    }
    auto& kern = d.kern;
    kern->diensten.meestarten = &d.meestarten;
    kern->diensten.meldingen = &d.meldingen;
    kern->diensten.blad = &d.blad;
    const app::Opdrachtomgeving& omgeving = kern->omgeving;
    schil::GtkSchil* schil_ptr = nullptr;
    // The shortcut's press arrives on the main thread; the toggle waits on it.
    schil::KeybinderSneltoets sneltoets([&schil_ptr] {
        app::op_achtergrond(*schil_ptr, "zindra-sneltoets", [s = schil_ptr](std::stop_token) { app::wissel_hoofdvenster(*s); });
    });
    kern->diensten.sneltoets = &sneltoets;
    schil::Afhandelaars afh;
    afh.run = [&](schil::RunGebeurtenis& g) { app::bij_app_gebeurtenis(*schil_ptr, g); };
    afh.sluitverzoek = [&](std::string_view label) { return app::bij_sluitverzoek(*schil_ptr, label); };
    afh.tweede_start = [&](std::vector<std::string> a, std::string) { app::bij_tweede_start(*schil_ptr, a); };
    afh.mag_stoppen = [&] { return app::bewaak_afsluiten(*schil_ptr, false); };
    afh.beeindigd = [&](int signaal) { app::bij_beeindiging(*schil_ptr, signaal); };
    afh.sessie_eindigt = [] { app::meld_sessie_einde(); };
    afh.opdracht = app::opdracht_afhandelaar(omgeving);
    schil::GtkSchil s(std::move(so), std::move(afh));
    schil_ptr = &s;
    s.beheerd().beheer(eerste_hond);
    // Tasks that wait on the shell end before it does (below, after the run).
    s.beheerd().beheer(d.taken);
    kern->diensten.schil = &s;
    s.beheerd().beheer(std::make_shared<app::Gedeeld>(kern->gedeeld));
    s.beheerd().beheer(std::shared_ptr<app::AppDiensten>(kern, &kern->diensten));
    app::registreer_sync(s.beheerd(), kern->gedeeld, kern->syncCel, d.looptijd);
    s.beheerd().beheer(std::make_shared<app::Opstartnotities>(kern->notities));
    auto bijwerken = app::maak_bijwerk_app(kern->gedeeld, omgeving.eigenschappen,
                                           {context.bijwerken.bronnen, context.bijwerken.publieke_sleutel,
                                            context.bijwerken.versie_in_handtekening},
                                           d.looptijd);
    bijwerken->schil = &s;
    s.beheerd().beheer(std::move(bijwerken));
    d.vensters.koppel(&s);
    // A second instance hands these arguments to the first one.
    std::unique_ptr<schil::Systeemvak> systeemvak;
    int code = s.draai(argc, argv, [&opties, &systeemvak](schil::GtkSchil& gs) {
        // The tray is watched from the main loop: the answer may change while we run.
        systeemvak = std::make_unique<schil::Systeemvak>(
            [&gs](schil::Vakstand v) { app::zet_systeemvak(gs, v.aanwezig, v.tijd); });
        schil::neem_icoonthema_over();
        return app::zet_app_op(gs, std::move(opties));
    });
    // The end, in this order: the shell's tasks and loops (they wait on the
    // shell), what the shell's registry holds (the lock-page server, the
    // guard, the watchdog record, ...) while the shell still stands, the
    // runtime's queued work (the sync's tasks never end by themselves), and
    // then, leaving main, the shell and the process services in reverse order.
    // A second start, or one that failed before start-up took the watchdog:
    // there is nothing to bring back.
    eerste_hond->zeg_stop();
    systeemvak.reset();
    d.taken->stop();
    s.beheerd().leeg();
    d.vensters.koppel(nullptr);
    kern->diensten.schil = nullptr;
    kern->diensten.sneltoets = nullptr;
    d.looptijd.stop();
    return code;
}
