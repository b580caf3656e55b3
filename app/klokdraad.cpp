#include "app/klokdraad.hpp"

namespace zindra::app {

std::chrono::milliseconds klok_wachttijd(std::int64_t klok_nu_ms) {
    std::int64_t r = ((klok_nu_ms % 1000) + 1000) % 1000;
    return std::chrono::milliseconds(1005 - r);
}

bool wachter_stil(std::int64_t hartslag_ms, std::int64_t nu_ms) {
    if (hartslag_ms == 0) return false;
    // Wide arithmetic: a damaged value must not wrap into a young age.
    __int128 leeftijd = static_cast<__int128>(nu_ms) - hartslag_ms;
    if (leeftijd < 0) leeftijd = 0;
    return leeftijd >= 20001;
}

}  // namespace zindra::app
