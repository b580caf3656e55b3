// Percent-escapes ("%4A") as addresses, query strings and form bodies carry
// them, and the hexadecimal digits they are made of.
#pragma once

#include <string>
#include <string_view>

namespace zindra::kern {

// The value of a hexadecimal digit (either case), or -1.
int hex_cijfer(char c);

struct Procentregels {
    // Form encoding: '+' stands for a space (a decoded "%2B" stays '+').
    bool plus_is_spatie = false;
    // The decoded bytes to take; an escape for any other byte stays as written.
    // None: every byte, NUL included.
    bool (*neem)(unsigned char) = nullptr;
};

// Each '%' followed by two hexadecimal digits becomes that byte; a '%' without
// them stays as it is. The result is bytes: whether they must be UTF-8 is the
// caller's rule.
std::string procent_decodeer(std::string_view s, Procentregels regels = {});

}  // namespace zindra::kern
