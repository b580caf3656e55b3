// The program without windows, for the tests of the process roles on machines
// without a display: the real roles (watchdog, handover) and the real
// start-up, with the recording shell in place of GTK. Once up it appends
// "app <pid> waakhond <pid>" to the file ZINDRA_STAND names. SIGTERM and
// SIGINT go the program's own way, SIGUSR1 stands for the desktop's word that
// the session ends, and SIGUSR2 for the user's allowed quit.
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <cstdlib>
#include <fcntl.h>

#include "app/basis/log.hpp"
#include "app/opslag/opslag.hpp"
#include "tests/steun/nepschil.hpp"
#include "app/proces/installatie_terug.hpp"
#include "app/proces/opstart.hpp"
#include "app/proces/procesdiensten.hpp"
#include "app/proces/startopties.hpp"

using namespace zindra;

int main(int argc, char** argv) {
    app::basis::negeer_sigpipe();
    auto args = app::proces::args_van(argc, argv);
    if (auto code = app::proces::draai_kindrol(args)) return *code;
    auto installatie = app::proces::neem_installatie();
    auto eerste_hond = app::proces::start_eerste_waakhond(args);
    const char* standbestand = std::getenv("ZINDRA_STAND");
    if (!standbestand) {
        if (eerste_hond) eerste_hond->meld_stop();
        return 2;
    }

    sigset_t signalen;
    sigemptyset(&signalen);
    for (int sig : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2}) sigaddset(&signalen, sig);
    pthread_sigmask(SIG_BLOCK, &signalen, nullptr);  // before any thread starts
    app::proces::Procesdiensten::Opbouw opbouw;
    opbouw.waakhond = eerste_hond;
    opbouw.installatiewacht = std::move(installatie);
    schil::NepSchil* nep = nullptr;
    auto d = app::proces::Procesdiensten::bouw(std::move(opbouw), [&](schil::Afhandelaars afh) {
        auto s = std::make_unique<schil::NepSchil>();
        s->afhandelaars = std::move(afh);
        nep = s.get();
        return s;
    });
    if (!d) {
        if (eerste_hond) eerste_hond->meld_stop();
        return 1;
    }
    schil::NepSchil& s = *nep;
    // ZINDRA_HINDERNIS names a file that, while it exists, stands for an
    // obstacle at start-up (a display that refuses us, a descriptor limit).
    const char* hindernis = std::getenv("ZINDRA_HINDERNIS");
    if (hindernis && ::access(hindernis, F_OK) == 0) {
        if (auto map = app::opslag::data_map()) app::basis::installeer_logboek(app::basis::Logboek::open(*map));
        app::basis::log_fout("zindra_lib", "Zindra kon niet starten: {}", "een hindernis");
        return 1;
    }
    // ZINDRA_GRENS_VOOR_OPSTART: the first copy (not one its watchdog brought
    // back) is held to one process right before its start-up, as prlimit from
    // outside in that moment would.
    if (std::getenv("ZINDRA_GRENS_VOOR_OPSTART") && app::proces::lees_herstart(args).teller == 0) {
        rlimit een{1, 1};
        ::setrlimit(RLIMIT_NPROC, &een);
    }
    // ZINDRA_WACHT_VOOR_OPSTART: milliseconds of a slow start (GTK, WebKit,
    // a loaded machine) between main's first steps and start-up.
    if (const char* wacht = std::getenv("ZINDRA_WACHT_VOOR_OPSTART"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(wacht)));
    // A failed start says nothing to its watchdog, as in the program.
    if (auto r = app::proces::zet_app_op(*d, app::proces::StartOpties::uit_args(args)); !r) {
        app::basis::log_fout("zindra_lib", "Zindra kon niet starten: {}", r.error());
        return 1;
    }
    auto hond = d->waakhond;
    auto kind = hond ? hond->kind_pid() : std::nullopt;
    std::string regel = app::basis::vul("app {} waakhond {}\n", getpid(), kind ? *kind : 0);
    int fd = ::open(standbestand, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        (void)!::write(fd, regel.data(), regel.size());
        ::close(fd);
    }
    for (int sig = 0;;) {
        sigwait(&signalen, &sig);
        if (sig == SIGUSR1) {
            s.afhandelaars.sessie_eindigt();
            continue;
        }
        if (sig == SIGUSR2)
            s.stop(0);
        else
            s.afhandelaars.beeindigd(sig);  // returns only after an orderly stop
        break;
    }
    d->stop();
    return 0;
}
