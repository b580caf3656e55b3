// The application's first watchdog, started before anything slow. Apart from
// waakhond.cpp, which the small watchdog executable links: this needs the data
// folder, and with it storage, which the watchdog has no use for.
#include "app/basis/bestandsgreep.hpp"
#include "app/basis/schrijf.hpp"
#include "app/opslag/opslag.hpp"
#include "app/proces/waakhond.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zindra::app::proces {

void EersteWaakhond::zeg_stop() {
    if (genomen || !kind) return;
    genomen = true;
    kind->zeg_stop();
}

std::shared_ptr<EersteWaakhond> start_eerste_waakhond(std::span<const std::string> args) {
    auto map = opslag::data_map();
    if (!map)
        return std::make_shared<EersteWaakhond>(
            EersteWaakhond{std::unexpected(std::string("de gegevensmap is onbekend: HOME ontbreekt"))});
    auto uit = std::make_shared<EersteWaakhond>(EersteWaakhond{start_waakhond(*map, lees_herstart(args))});
    if (!uit->kind) return uit;
    uit->kind->klop();  // from now on the watchdog judges our beat
    // No word at exit: a start that fails (a display that refuses us, a
    // runtime folder we cannot use, a descriptor limit) ends like a crash, and
    // the watchdog tries again, with its waits, until the obstacle is gone.
    // The watchdog that relaunched us (it passes the restart chain) waits on a
    // pipe for word that ours runs; a start by hand or at login is not told
    // anything. Once said, output goes nowhere.
    struct stat st {};
    bool herstart = lees_herstart(args).teller > 0;
    if (herstart && ::fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode)) {
        basis::schrijf_alles(STDOUT_FILENO, std::string(overgenomen) + "\n");
        basis::Bestandsgreep leeg(::open("/dev/null", O_WRONLY | O_CLOEXEC));
        if (leeg) ::dup2(leeg.fd(), STDOUT_FILENO);
    }
    return uit;
}

}  // namespace zindra::app::proces
