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

void meld_overname(std::span<const std::string> args) {
    // The watchdog that relaunched us (it passes the restart chain) waits on a
    // pipe for this word; a start by hand or at login is not told anything.
    // Once said, output goes nowhere.
    struct stat st {};
    bool herstart = lees_herstart(args).teller > 0;
    if (herstart && ::fstat(STDOUT_FILENO, &st) == 0 && S_ISFIFO(st.st_mode)) {
        basis::schrijf_alles(STDOUT_FILENO, std::string(overgenomen) + "\n");
        basis::Bestandsgreep leeg(::open("/dev/null", O_WRONLY | O_CLOEXEC));
        if (leeg) ::dup2(leeg.fd(), STDOUT_FILENO);
    }
}

std::shared_ptr<Waakhond> start_eerste_waakhond(std::span<const std::string> args) {
    auto map = opslag::data_map();
    if (!map) return nullptr;
    auto uit = Waakhond::start(*map, lees_herstart(args));
    // While the program still has the limits it was started with.
    start_programma_reserve(*map, lees_herstart(args));
    if (auto hond = uit->kind_pid()) wijs_programma_reserve(*hond);
    if (!uit->kind_pid()) return uit;
    // No word at exit: a start that fails (a display that refuses us, a
    // runtime folder we cannot use, a descriptor limit) ends like a crash, and
    // the watchdog tries again, with its waits, until the obstacle is gone.
    meld_overname(args);
    return uit;
}

}  // namespace zindra::app::proces
