// An install that dies on the way: installs the package in the file <pakket>
// into the install folder <map> and kills itself the <keer>-th time it gets to
// step <stap> (a number of InstallatieStap). It is started afresh rather than
// forked from a test, whose threads (GLib's worker, say) may hold a lock of
// the allocator at the fork and leave the child waiting on it for ever.
// Ends 3 when the install ran to its end without the step, 2 on bad use.
#include "app/bijwerken/pakket.hpp"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    std::string pakket((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) return 2;
    const int stap = std::atoi(argv[3]), keer = std::atoi(argv[4]);
    int gezien = 0;
    zindra::app::bijwerken::InstallatieOpties o;
    o.na_stap = [&](zindra::app::basis::InstallatieStap s) {
        if (static_cast<int>(s) == stap && ++gezien == keer) ::raise(SIGKILL);
    };
    (void)zindra::app::bijwerken::installeer_map(pakket, argv[2], "zindra", ".zindra-installatie", o);
    return 3;
}
