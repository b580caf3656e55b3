// zindra-proef: the program as the update tests install it. The same start-up,
// updater, handover and watchdog as the real program, built with a test
// build's settings (version, update sources on the loopback, a test key), but
// without windows: where the user would press "bijwerken", it asks for the
// update itself, once a second, until one is installed or SIGTERM comes.
//
// ZINDRA_PROEF_STAND names a file that gets one line per new state:
//   "start <pid> <versie>"   once up
//   "werk_bij <antwoord>"    each new answer of the update ("ok" once installed)
#include "app/proces/app_hart.hpp"
#include "app/bijwerken/bijwerk_bronnen.hpp"
#include "app/bijwerken/bijwerk_plek.hpp"
#include "app/bijwerken/bijwerken.hpp"
#include "app/basis/kindproces.hpp"
#include "app/basis/log.hpp"
#include "app/basis/looptijd.hpp"
#include "app/integratie/meestarten.hpp"
#include "tests/steun/nepschil.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "app/proces/opstart.hpp"
#include "app/proces/procesdiensten.hpp"
#include "app/proces/startopties.hpp"
#include "app/sync/sync_bewaak.hpp"
#include "app/integratie/vensters.hpp"
#include "app/proces/waakhond.hpp"
#include "app/config/context.hpp"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

using namespace zindra;

namespace {

void meld(const std::string& regel) {
    const char* bestand = std::getenv("ZINDRA_PROEF_STAND");
    if (!bestand || !*bestand) return;
    int fd = ::open(bestand, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::string r = regel + "\n";
    (void)!::write(fd, r.data(), r.size());
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    app::basis::negeer_sigpipe();
    auto args = app::proces::args_van(argc, argv);
    if (auto code = app::proces::draai_kindrol(args)) return *code;

    sigset_t signalen;
    sigemptyset(&signalen);
    sigaddset(&signalen, SIGTERM);
    sigaddset(&signalen, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signalen, nullptr);  // before any thread starts

    auto context = app::config::bouw_context();
    app::toestand::AppEigenschappen eig;
    if (auto exe = app::basis::eigen_pad()) {
        eig.kanBijwerken = app::bijwerken::kan_bijwerken(context.bijwerken.bronnen, *exe, false);
        eig.bundelSchrijfbaar = app::bijwerken::bundel_schrijfbaar(*exe);
    }
    eig.pagina = app::bijwerken::download_adres(context.bijwerken.bronnen);
    app::proces::Procesdiensten::Opbouw opbouw;
    opbouw.eigenschappen = std::move(eig);
    opbouw.versie = context.identiteit.versie;
    opbouw.bijwerken = app::bijwerken::BijwerkConfig{context.bijwerken.bronnen, context.bijwerken.publieke_sleutel,
                                          context.bijwerken.versie_in_handtekening};
    auto d = app::proces::Procesdiensten::bouw(std::move(opbouw), [](schil::Afhandelaars afh) {
        auto s = std::make_unique<schil::NepSchil>();
        s->afhandelaars = std::move(afh);
        return s;
    });
    if (!d) return 1;
    if (auto r = app::proces::zet_app_op(*d, app::proces::StartOpties::uit_args(args)); !r) {
        app::basis::log_fout("zindra_lib", "Zindra kon niet starten: {}", r.error());
        return 1;
    }
    meld(app::basis::vul("start {} {}", ::getpid(), context.identiteit.versie));

    std::string vorig;
    timespec seconde{1, 0};
    for (;;) {
        auto r = app::bijwerken::werk_bij(*d->bijwerken);
        std::string antwoord = r ? "ok" : r.error();
        if (antwoord != vorig) meld("werk_bij " + antwoord);
        vorig = antwoord;
        if (r) break;  // installed: the shell was told to stop, as the real one ends its loop
        if (sigtimedwait(&signalen, nullptr, &seconde) > 0) {
            d->schil->stop(0);
            break;
        }
    }
    d->stop();
    return 0;
}
