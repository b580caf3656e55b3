// The process tree as /proc shows it, for tests and benchmarks that start a
// program which starts others (its watchdog, its web processes).
#pragma once

#include <sys/types.h>

#include <vector>

namespace zindra::proef {

// The processes whose parent is `ouder`.
std::vector<pid_t> kinderen_van(pid_t ouder);

// Every process below `wortel` (not `wortel` itself), children before their
// own children.
std::vector<pid_t> nakomelingen(pid_t wortel);

// Whether `pid` runs: there, and not a zombie its parent has yet to reap.
bool loopt(pid_t pid);

}  // namespace zindra::proef
