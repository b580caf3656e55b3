#include "drukte.hpp"

#include <sched.h>

namespace zindra::proef {

Drukte::Drukte() {
    // The cores the affinity allows (taskset), not every core of the machine.
    cpu_set_t set;
    CPU_ZERO(&set);
    int n = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    for (int i = 0; i < n; ++i)
        lussen_.push_back(start_kind({"/usr/bin/python3", "-c", "while True: pass"}, omgeving_met({})));
}

}  // namespace zindra::proef
