// A lock-page server on a fresh state, for the page's tests in a real browser.
// Prints "poort N", then takes commands from standard input, one a line:
// "tegoed S" (credit in seconds), "brandt" (light the flame). At the end of
// the input the program stops, as the application does when it quits.
#include <cstdio>
#include <iostream>
#include <string>

#include "app/toestand/gedeeld.hpp"
#include "app/slot/slotserver.hpp"
#include "kern/vlam.hpp"

using namespace zindra;

namespace {
struct ZonderVastleggen final : app::toestand::Vastlegger {
    void leg_vast(app::toestand::Toestand&, kern::Moment) override {}
};
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("gebruik: zindra-slotproef TOKEN\n", stderr);
        return 2;
    }
    app::basis::AppContext ctx;
    ZonderVastleggen stil;
    app::toestand::Toestand t;
    t.werkstaat.tijdzone = kern::Tijdzone::vast(0);
    t.voorkeuren.slotToken = argv[1];
    app::toestand::Gedeeld g(std::move(t), ctx, stil);
    app::slot::SlotserverOpties o;
    o.poort = 0;
    auto server = app::slot::Slotserver::start(g, [] { std::puts("sleutel"); }, o);
    std::printf("poort %u\n", static_cast<unsigned>(server->poort()));
    std::fflush(stdout);
    std::string regel;
    while (std::getline(std::cin, regel)) {
        if (regel.starts_with("tegoed "))
            g.verander([&](app::toestand::Toestand& x, kern::Moment) { x.werkstaat.staat.tegoedSeconds = std::stoll(regel.substr(7)); });
        else if (regel == "brandt")
            app::toestand::ontsteek_nu(g);
    }
    return 0;
}
