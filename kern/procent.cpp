/*
 * Decodes percent-escapes in one pass from left to right, so decoded bytes are not decoded again:
 * "%2541" becomes "%41". hex_cijfer supplies both digit values and its -1 marks an incomplete
 * escape.
 */
#include "kern/procent.hpp"

namespace zindra::kern {

int hex_cijfer(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string procent_decodeer(std::string_view s, Procentregels regels) {
    std::string uit;
    uit.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '+' && regels.plus_is_spatie) {
            uit += ' ';
            continue;
        }
        // Both digits must lie within the text, so a final "%4" stays as written. A byte refused
        // by `neem` leaves the '%' here, and its digits follow as ordinary characters.
        if (c == '%' && i + 2 < s.size()) {
            int hoog = hex_cijfer(s[i + 1]), laag = hex_cijfer(s[i + 2]);
            if (hoog >= 0 && laag >= 0) {
                auto b = static_cast<unsigned char>(hoog * 16 + laag);
                if (!regels.neem || regels.neem(b)) {
                    uit += static_cast<char>(b);
                    i += 2;
                    continue;
                }
            }
        }
        uit += c;
    }
    return uit;
}

}  // namespace zindra::kern
