#include "tests/app/hulp/zonder_noreplace.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace {
std::atomic<int> aan{0};
std::atomic<int> geweigerd_{0};
}  // namespace

namespace zindra::proef {
ZonderNoreplace::ZonderNoreplace() {
    geweigerd_ = 0;
    ++aan;
}
ZonderNoreplace::~ZonderNoreplace() { --aan; }
int ZonderNoreplace::geweigerd() { return geweigerd_.load(); }
}  // namespace zindra::proef

// The program's code is linked into the test program statically: its calls
// come here rather than to the C library.
extern "C" int renameat2(int oudmap, const char* oud, int nieuwmap, const char* nieuw, unsigned int vlaggen) noexcept {
    if (aan.load() > 0 && (vlaggen & RENAME_NOREPLACE)) {
        ++geweigerd_;
        errno = EINVAL;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_renameat2, oudmap, oud, nieuwmap, nieuw, vlaggen));
}
