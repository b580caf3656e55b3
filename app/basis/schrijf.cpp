/*
 * Repeats write() on the shrinking rest of the text until nothing is left, so an empty text
 * succeeds without a call.
 */
#include "app/basis/schrijf.hpp"

#include <cerrno>
#include <unistd.h>

namespace zindra::app::basis {

bool schrijf_alles(int fd, std::string_view tekst) {
    while (!tekst.empty()) {
        ssize_t n = ::write(fd, tekst.data(), tekst.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        tekst.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace zindra::app::basis
