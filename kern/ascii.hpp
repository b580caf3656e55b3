// ASCII case: host names, application ids and protocol words compare without
// regard to A–Z case, and nothing beyond ASCII changes.
#pragma once

#include <string_view>

namespace zindra::kern {

constexpr char ascii_klein(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool gelijk_zonder_hoofdletters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_klein(a[i]) != ascii_klein(b[i])) return false;
    return true;
}

}  // namespace zindra::kern
