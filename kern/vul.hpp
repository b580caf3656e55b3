// Fills "{}" placeholders in a fixed text, in order (g++ 12 has no <format>).
// Texts stay readable exactly as the user sees them: vul("Ronde {}: {} min", r, m).
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace zindra::kern {

namespace vul_detail {
inline void voeg(std::string& uit, std::string_view s) { uit += s; }
inline void voeg(std::string& uit, const char* s) { uit += s; }
inline void voeg(std::string& uit, const std::string& s) { uit += s; }
template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
void voeg(std::string& uit, T n) {
    uit += std::to_string(n);
}
}  // namespace vul_detail

template <typename... Args>
std::string vul(std::string_view patroon, const Args&... args) {
    std::string uit;
    uit.reserve(patroon.size() + 16 * sizeof...(Args));
    auto een = [&](const auto& arg) {
        auto plek = patroon.find("{}");
        if (plek == std::string_view::npos) return;
        uit += patroon.substr(0, plek);
        vul_detail::voeg(uit, arg);
        patroon.remove_prefix(plek + 2);
    };
    (een(args), ...);
    uit += patroon;
    return uit;
}

// n written with at least `breedte` digits, zero-padded (a sign comes first).
std::string met_nullen(std::int64_t n, int breedte);

// A number of minutes as the user reads it: "1 minuut", "25 minuten".
std::string minuten_tekst(std::int64_t n);

}  // namespace zindra::kern
