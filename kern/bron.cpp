/*
 * Writes 64-bit values as lower-case hexadecimal, padded to 16 digits for ids drawn from the given
 * source.
 */
#include "kern/bron.hpp"

namespace zindra::kern {

namespace {
std::string hex_van(std::uint64_t x, std::size_t min_cijfers) {
    static constexpr char cijfers[] = "0123456789abcdef";
    std::string uit;
    // Runs at least once, so zero yields "0" rather than nothing.
    do {
        uit.insert(uit.begin(), cijfers[x & 0xf]);
        x >>= 4;
    } while (x != 0);
    if (uit.size() < min_cijfers) uit.insert(0, min_cijfers - uit.size(), '0');
    return uit;
}
}  // namespace

std::string nieuw_id(Bron& b) { return hex_van(b.toeval(), 16); }

std::string hex(std::uint64_t x) { return hex_van(x, 1); }

}  // namespace zindra::kern
