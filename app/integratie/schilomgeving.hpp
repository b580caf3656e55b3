// What the program keeps beside its shell for as long as the shell lives, by
// type and by name: the shell's tasks, the shared state, the window state and
// the quit guard's switch. The shell's owner fills it in before the shell runs
// (Procesdiensten in the program and the test programs; a test that makes a
// shell by itself sets what it needs) and leaves it alone while the shell
// runs, so any thread may read it without a lock.
#pragma once

#include <atomic>
#include <memory>

namespace zindra::app::toestand {
class Gedeeld;
}

namespace zindra::app::basis {
class Taken;
}

namespace zindra::app::integratie {

// Window state, kept by the window functions themselves.
struct VensterStand {
    std::atomic<bool> mini_getoond{false};  // the floating flame's last applied visibility
    std::atomic<bool> systeemvak{true};     // the desktop shows tray items
};

struct Schilomgeving {
    // The shell's background work (op_achtergrond): stopped by the owner before
    // the shell goes. None: nothing runs off the main thread.
    std::shared_ptr<basis::Taken> taken;
    // The shared state; none in a shell without the loaded data.
    std::shared_ptr<toestand::Gedeeld> gedeeld;
    VensterStand vensters;
    // Switched on once at start-up, just before the quit guard is installed;
    // until then every quit goes through (the guard never fails towards a refusal).
    std::atomic<bool> afsluiten_bewaakt{false};
};

}  // namespace zindra::app::integratie
