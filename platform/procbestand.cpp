/*
 * Reads files through bare descriptors and picks single fields out of a stat text. The three
 * readers share one loop that repeats read until its piece is full, so a short read is not taken
 * for the end. A failing read counts as the end, and the bytes gathered before it are kept.
 */
#include "platform/procbestand.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace zindra::platform {

namespace {

// Reads into `buf` until it is full or the file ends; the count read.
std::size_t lees_tot(int fd, char* buf, std::size_t n) {
    std::size_t gelezen = 0;
    while (gelezen < n) {
        ssize_t r = ::read(fd, buf + gelezen, n - gelezen);
        // A signal came before any byte was read: ask again for the same stretch.
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;  // the end, or the process is gone
        gelezen += static_cast<std::size_t>(r);
    }
    return gelezen;
}

}  // namespace

std::string lees_procbestand(int fd, std::size_t max) {
    std::string uit;
    char buf[4096];
    while (uit.size() < max) {
        // The last piece is cut to what max leaves: with max 5000 the pieces are 4096 and 904
        // bytes.
        std::size_t wil = std::min(sizeof buf, max - uit.size());
        std::size_t n = lees_tot(fd, buf, wil);
        uit.append(buf, n);
        if (n < wil) break;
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

std::optional<std::string_view> lees_procbestand(pid_t pid, const char* naam, std::span<char> buf) {
    char pad[48];
    std::snprintf(pad, sizeof pad, "/proc/%d/%s", static_cast<int>(pid), naam);
    int fd = ::open(pad, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::size_t n = lees_tot(fd, buf.data(), buf.size());
    ::close(fd);
    if (n == 0) return std::nullopt;
    // The view points into the caller's buffer and holds until that is reused.
    return std::string_view(buf.data(), n);
}

std::optional<std::string_view> stat_veld(std::string_view stat, int n) {
    auto haak = stat.rfind(')');
    if (haak == std::string_view::npos || n < 3) return std::nullopt;
    auto rest = stat.substr(haak + 1);
    constexpr std::string_view wit = " \t\n";
    // In "7 (a) b) S 1" the rest is " S 1", so field 3 is S and field 4 is 1.
    for (int i = 3;; ++i) {
        auto begin = rest.find_first_not_of(wit);
        if (begin == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(begin);
        auto eind = std::min(rest.find_first_of(wit), rest.size());
        if (i == n) return rest.substr(0, eind);
        rest.remove_prefix(eind);
    }
}

}  // namespace zindra::platform
