// Waiting in tests: poll with a deadline, never sleep and hope.
#pragma once
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

namespace zindra::proef {

// True once `klaar` holds, false when `max` passed first.
template <class F>
bool wacht_tot(F klaar, std::chrono::milliseconds max = std::chrono::seconds(5)) {
    auto eind = std::chrono::steady_clock::now() + max;
    while (!klaar()) {
        if (std::chrono::steady_clock::now() > eind) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Waits for a process that is our child (directly, or as the reaper of
// orphans) to end, and reaps it.
inline bool wacht_op_einde(pid_t pid, std::chrono::milliseconds max) {
    return wacht_tot([pid] { return ::waitpid(pid, nullptr, WNOHANG) == pid || (::kill(pid, 0) != 0 && errno == ESRCH); },
                     max);
}

}  // namespace zindra::proef
