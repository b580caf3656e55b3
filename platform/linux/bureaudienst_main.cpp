// zindra-bureaudienst: the guard's desktop clients in a process of their own
// (see bureaudienst.hpp). The program starts it beside itself with one end of
// a socket pair on descriptor 3; it ends when the program closes that end.
#include <fcntl.h>
#include <sys/socket.h>

#include <csignal>
#include <memory>

#include "platform/linux/atspi_tabs.hpp"
#include "platform/linux/bureaudienst.hpp"
#include "platform/linux/dienstberichten.hpp"
#include "platform/linux/sessie.hpp"

using namespace zindra::platform::linux_bureau;

int main() {
    std::signal(SIGPIPE, SIG_IGN);
    // Only ever started by the program: without its socket there is no one to serve.
    int soort = 0;
    socklen_t lengte = sizeof soort;
    if (::getsockopt(dienst::lijn, SOL_SOCKET, SO_TYPE, &soort, &lengte) != 0 || soort != SOCK_SEQPACKET) return 2;
    ::fcntl(dienst::lijn, F_SETFD, FD_CLOEXEC);  // no browser it starts holds the program's line open
    // Before anything that could hang on the display or the bus.
    auto eindwacht = eindig_met_programma(dienst::lijn);

    auto vensters = kies_venstersysteem();
    bool scherm = vensters->heeft_scherm(), typen = vensters->bus_kan_typen();
    dien(dienst::lijn, *vensters, [scherm, typen]() -> std::unique_ptr<Tabdienst> {
        if (!scherm) return nullptr;
        return AtspiTabs::maak(typen);
    });
}
