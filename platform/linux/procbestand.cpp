/*
 * Reads with plain system calls up to a byte limit. The overload taking a path opens and closes
 * the descriptor itself; the other reads on from the descriptor's current position.
 */
#include "platform/linux/procbestand.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zindra::platform::linuxos {

std::string lees_procbestand(int fd, std::size_t max) {
    std::string uit;
    char buf[4096];
    while (uit.size() < max) {
        // Never asks beyond the limit: with `max` 5000, at most 4096 bytes, then the remaining
        // 904.
        std::size_t wil = std::min(sizeof buf, max - uit.size());
        ssize_t n = ::read(fd, buf, wil);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the end, or the process is gone
        uit.append(buf, static_cast<std::size_t>(n));
    }
    return uit;
}

std::string lees_procbestand(const std::string& pad, std::size_t max) {
    int fd = ::open(pad.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string uit = lees_procbestand(fd, max);
    ::close(fd);
    return uit;
}

}  // namespace zindra::platform::linuxos
