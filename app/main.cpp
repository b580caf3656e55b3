// Zindra: one executable, four roles. Without options it is the application;
// "--waakhond", "--aflossing" and "--reserve" make it the watchdog, the
// handover child or the watchdog's reserve, chosen in draai_kindrol (which
// the small watchdog's own main calls too).
#include "app/integratie/afsluiten.hpp"
#include "app/proces/app_hart.hpp"
#include "app/bijwerken/bijwerk_bronnen.hpp"
#include "app/bijwerken/bijwerk_plek.hpp"
#include "app/bijwerken/bijwerken.hpp"
#include "platform/draad.hpp"
#include "app/basis/kindproces.hpp"
#include "app/basis/log.hpp"
#include "app/basis/taken.hpp"
#include "app/basis/looptijd.hpp"
#include "app/basis/zonewacht.hpp"
#include "app/integratie/sessiediensten.hpp"
#include "app/integratie/meestarten.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "app/proces/installatie_terug.hpp"
#include "app/proces/opdrachtregel.hpp"
#include "app/proces/opstart.hpp"
#include "app/proces/procesdiensten.hpp"
#include "app/integratie/sneltoets.hpp"
#include "app/proces/startopties.hpp"
#include "app/sync/sync_bewaak.hpp"
#include "app/integratie/vensters.hpp"
#include "app/proces/waakhond.hpp"
#include "app/integratie/xdg_meestarten.hpp"
#include "app/config/context.hpp"
#include "schil/aanmelding.hpp"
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
        platform::Draad draad("zindra-config", [&uit](std::stop_token) { uit = config::bouw_context(); }, 8u << 20);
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

// The desktop's facilities that the process's services use; they outlive them.
struct Schilfaciliteiten {
    explicit Schilfaciliteiten(std::expected<std::filesystem::path, std::string> starter)
        : meestarten(std::move(starter)) {}

    app::integratie::XdgMeestarten meestarten;
    app::integratie::MeestartenAan meestarten_aan{meestarten};
    // Notifications through the desktop's daemon, from the commit's slow lane.
    schil::LibnotifyMeldingen meldingen;
    // The commit applies states to the tray item until the core is gone.
    schil::AppIndicatorBlad blad;
};

}  // namespace

int main(int argc, char** argv) {
    app::basis::negeer_sigpipe();
    app::basis::neem_systeemzone();
    auto args = app::proces::args_van(argc, argv);
    if (auto code = app::proces::draai_kindrol(args)) return *code;
    // A question at the terminal starts nothing, not even a watchdog.
    if (app::proces::hulp_of_versie(args, {})) {
        auto context = bouw_context_apart();
        std::fputs(app::proces::hulp_of_versie(args, context.identiteit.versie)->c_str(), stdout);
        return 0;
    }
    // The install's files before anything slow: removed in the first moment
    // of a start, the folder still comes back whole.
    auto installatie = app::proces::neem_installatie();
    // Only the shell's role draws, and before any thread starts.
    schil::laat_ongebruikte_gl_weg();
    // The program's place on the desktop first: a second start (a click on
    // the desktop entry, the shortcut, a login while it runs) hands its
    // arguments to the copy that runs and ends, having started nothing.
    auto aanmelding = std::make_unique<schil::Aanmelding>(std::string(config::identiteit().identificatie), true);
    auto aangemeld = aanmelding->meld_aan();
    if (aangemeld == schil::Aanmelding::Uitkomst::Tweede) {
        int code = aanmelding->geef_door(argc, argv);
        // A watchdog that brought us back may go: the copy that runs has its own.
        if (code == 0) app::proces::meld_overname(args);
        return code;
    }
    // Before anything slow: from here on a kill finds a watchdog.
    auto hond = app::proces::start_eerste_waakhond(args);
    if (aangemeld != schil::Aanmelding::Uitkomst::Eerste) {
        // Where no display is named at all there is nothing to lock: the
        // watchdog stays away. Any other failed start is tried again by it.
        if (!app::proces::beeldscherm_genoemd() && hond) hond->meld_stop();
        return 1;
    }
    // Local times read the system's zone again only when its files change.
    app::basis::bewaak_systeemzone();

    auto context = bouw_context_apart();
    auto opties = app::proces::StartOpties::uit_args(args);
    schil::SchilOpties so;
    so.app_id = std::string(context.identiteit.identificatie);
    so.csp = context.beleid;
    so.versie = std::string(context.identiteit.versie);
    so.bestanden = [](std::string_view pad) -> std::optional<schil::UiBestand> {
        auto b = config::zoek_bestand(pad);
        if (!b) return std::nullopt;
        return schil::UiBestand{std::string(b->mime), std::move(b->inhoud)};
    };
    app::toestand::AppEigenschappen eig;
    eig.vanSchijfkopie = app::integratie::van_schijfkopie();
    // Whether this copy can update itself is decided once, where it lies now.
    if (auto exe = app::basis::eigen_pad()) {
        eig.kanBijwerken = app::bijwerken::kan_bijwerken(context.bijwerken.bronnen, *exe, eig.vanSchijfkopie);
        eig.bundelSchrijfbaar = app::bijwerken::bundel_schrijfbaar(*exe);
    }
    eig.pagina = app::bijwerken::download_adres(context.bijwerken.bronnen);
    // Start at login through the desktop's autostart folder, by the launcher
    // that an update leaves in place.
    auto starter = app::basis::eigen_pad();
    if (starter) starter = app::basis::stabiel_pad(*starter);
    Schilfaciliteiten f(std::move(starter));
    app::proces::Procesdiensten::Opbouw opbouw;
    opbouw.eigenschappen = std::move(eig);
    opbouw.versie = context.identiteit.versie;
    opbouw.bijwerken = app::bijwerken::BijwerkConfig{context.bijwerken.bronnen, context.bijwerken.publieke_sleutel,
                                          context.bijwerken.versie_in_handtekening};
    opbouw.waakhond = std::move(hond);
    opbouw.installatiewacht = std::move(installatie);
    opbouw.meldingen = &f.meldingen;
    opbouw.blad = &f.blad;
    opbouw.meestarten = &f.meestarten;
    opbouw.meestarten_aan = &f.meestarten_aan;
    opbouw.sneltoets = [](std::function<void()> bij_druk) {
        return std::make_unique<schil::KeybinderSneltoets>(std::move(bij_druk));
    };
    schil::GtkSchil* gtk = nullptr;
    auto d = app::proces::Procesdiensten::bouw(std::move(opbouw), [&](schil::Afhandelaars afh) {
        auto s = std::make_unique<schil::GtkSchil>(std::move(so), std::move(afh));
        gtk = s.get();
        return s;
    });
    if (!d) {
        std::fputs("Zindra kon niet starten: de gegevensmap is onbekend: HOME ontbreekt\n", stderr);
        return 1;
    }
    std::unique_ptr<schil::Systeemvak> systeemvak;
    int code = gtk->draai(argc, argv, [&opties, &systeemvak, &d](schil::GtkSchil& gs) {
        // The tray is watched from the main loop: the answer may change while we run.
        systeemvak = std::make_unique<schil::Systeemvak>(
            [&gs](schil::Vakstand v) { app::integratie::zet_systeemvak(gs, v.aanwezig, v.tijd); });
        schil::neem_icoonthema_over();
        return app::proces::zet_app_op(*d, std::move(opties));
    }, std::move(aanmelding));
    // The tray's watch goes first: it calls into the shell's window state.
    systeemvak.reset();
    d->stop();
    return code;
}
