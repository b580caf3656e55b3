/*
 * Normalises lists of start moments and tests whether a moment is already known. The builders that
 * start from a state or from JSON end in the same sort, deduplicate and trim step, which
 * stempel_bekend relies on when it treats a full list as the newest moments.
 */
#include "kern/stempels.hpp"

#include <algorithm>

#include "kern/sectie_lezen.hpp"

namespace zindra::kern {

namespace {
constexpr std::size_t max_stempels = 8;
}

std::vector<Moment> gesorteerde_stempels(const std::vector<Moment>& lijst, std::initializer_list<OptMoment> extra) {
    std::vector<Moment> uit = lijst;
    std::sort(uit.begin(), uit.end());
    uit.erase(std::unique(uit.begin(), uit.end()), uit.end());
    for (const auto& x : extra)
        if (x) voeg_stempel_toe(uit, *x);
    // Still needed after the loop: with no extra, or only known ones, nothing has trimmed a long
    // input yet.
    if (uit.size() > max_stempels) uit.erase(uit.begin(), uit.end() - max_stempels);
    return uit;
}

std::vector<Moment> gesorteerde_stempels(const std::vector<Moment>& lijst, const std::vector<Moment>& extra) {
    // The empty braces select the initializer_list overload, so this does not call itself.
    auto uit = gesorteerde_stempels(lijst, {});
    for (auto x : extra) voeg_stempel_toe(uit, x);
    return uit;
}

std::vector<Moment> ronde_stempels(const Staat& s) {
    return gesorteerde_stempels(s.rondesGezien, {s.roundStartedAt, s.laatsteRondeStart});
}

std::vector<Moment> scroll_stempels(const Staat& s) { return gesorteerde_stempels(s.sessiesGezien, {s.scrollStartedAt}); }

std::vector<Moment> lees_stempels(const Json& sectie, std::string_view sleutel, OptMoment extra) {
    std::vector<Moment> lijst;
    if (const Json* a = lid(sectie, sleutel); a && a->is_lijst())
        for (const auto& e : a->als_lijst())
            if (auto m = lees_getal(e)) lijst.push_back(*m);
    return gesorteerde_stempels(lijst, {extra});
}

bool stempel_bekend(const std::vector<Moment>& lijst, Moment x) {
    if (std::find(lijst.begin(), lijst.end(), x) != lijst.end()) return true;
    // A full list may have dropped older moments. With eight from 10 to 80, 5 counts as known but
    // 15 does not.
    return lijst.size() >= max_stempels && x < *std::min_element(lijst.begin(), lijst.end());
}

}  // namespace zindra::kern
