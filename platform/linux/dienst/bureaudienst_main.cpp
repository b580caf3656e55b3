// zindra-bureaudienst: the guard's desktop clients in a process of their own
// (see bureaudienst.hpp). The program starts it beside itself with one end of
// a socket pair on descriptor 3; it ends when the program closes that end.
#include <fcntl.h>
#include <sys/socket.h>

#include <csignal>
#include <memory>

#include "platform/linux/dienst/atspi_tabs.hpp"
#include "platform/linux/dienst/bureaudienst.hpp"
#include "platform/linux/dienstberichten.hpp"
#include "platform/linux/dienst/sessie.hpp"

using namespace zindra::platform::linuxos;
using namespace zindra::platform::linuxos::dienst;

int main() {
    std::signal(SIGPIPE, SIG_IGN);
    // Only ever started by the program: without its socket there is no one to serve.
    int soort = 0;
    socklen_t lengte = sizeof soort;
    if (::getsockopt(berichten::lijn, SOL_SOCKET, SO_TYPE, &soort, &lengte) != 0 || soort != SOCK_SEQPACKET) return 2;
    ::fcntl(berichten::lijn, F_SETFD, FD_CLOEXEC);  // no browser it starts holds the program's line open
    // Before anything that could hang on the display or the bus.
    auto eindwacht = eindig_met_programma(berichten::lijn);

    auto vensters = kies_venstersysteem();
    bool scherm = vensters->heeft_scherm(), typen = vensters->bus_kan_typen();
    dien(berichten::lijn, *vensters, [scherm, typen]() -> std::unique_ptr<Tabdienst> {
        if (!scherm) return nullptr;
        return AtspiTabs::maak(typen);
    });
}
