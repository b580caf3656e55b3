/*
 * Edits the lock lists and merges three versions of them. Both merges run through drieweg, which
 * indexes the base and local lists by key, filters the remote list against them and then appends
 * what is new locally, so the remote order comes first. The adding functions check the length
 * limit before they change anything.
 */
#include "kern/lijsten.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "kern/ascii.hpp"

namespace zindra::kern {

namespace {

// Lists can hold a user's thousand sites: look-ups by hash, not by scanning.
template <class T, class Sleutel>
std::vector<T> drieweg(const std::vector<T>& remote, const std::vector<T>& basis, const std::vector<T>& lokaal,
                       Sleutel sleutel) {
    // The sets hold views into the elements of the argument lists, so `sleutel` must return a
    // reference to the element's own text; a returned copy would leave the views dangling.
    auto sleutels = [&](const std::vector<T>& lijst) {
        std::unordered_set<std::string_view> set;
        for (const auto& x : lijst) set.insert(sleutel(x));
        return set;
    };
    const auto in_basis = sleutels(basis);
    const auto in_lokaal = sleutels(lokaal);
    std::unordered_set<std::string_view> in_uit;
    std::vector<T> uit;
    for (const auto& x : remote) {
        // With base {a, b}, local {a, c} and remote {a, b, d}: b goes because it was removed here,
        // d stays because the base lacks it, and the loop below appends c, giving a, d, c.
        if (in_lokaal.contains(sleutel(x)) || !in_basis.contains(sleutel(x))) {
            in_uit.insert(sleutel(x));
            uit.push_back(x);
        }
    }
    // An entry in the base but not in the remote list was removed there and is not brought back.
    // The insert also drops repeats.
    for (const auto& x : lokaal)
        if (!in_basis.contains(sleutel(x)) && in_uit.insert(sleutel(x)).second) uit.push_back(x);
    return uit;
}

}  // namespace

std::vector<AppRef> voeg_lijsten_samen(const std::vector<AppRef>& remote, const std::vector<AppRef>& basis,
                                       const std::vector<AppRef>& lokaal) {
    return drieweg(remote, basis, lokaal, [](const AppRef& a) -> const std::string& { return a.id; });
}

std::vector<std::string> voeg_sites_samen(const std::vector<std::string>& remote, const std::vector<std::string>& basis,
                                          const std::vector<std::string>& lokaal) {
    return drieweg(remote, basis, lokaal, [](const std::string& s) -> const std::string& { return s; });
}

bool zelfde_app_id(std::string_view a, std::string_view b) { return gelijk_zonder_hoofdletters(a, b); }

void haal_app_weg(std::vector<AppRef>& lijst, std::string_view id) {
    std::erase_if(lijst, [&](const AppRef& a) { return zelfde_app_id(a.id, id); });
}

bool voeg_app_toe(std::vector<AppRef>& lijst, AppRef app) {
    // Being on the list already is success, even when the list is full, so this test comes before
    // the length test.
    if (std::ranges::any_of(lijst, [&](const AppRef& a) { return zelfde_app_id(a.id, app.id); })) return true;
    if (lijst.size() >= max_lijst_lengte) return false;
    lijst.push_back(std::move(app));
    return true;
}

void haal_sites_weg(std::vector<std::string>& lijst, const std::vector<std::string>& weg) {
    std::erase_if(lijst, [&](const std::string& r) { return std::ranges::find(weg, r) != weg.end(); });
}

bool voeg_sites_toe(std::vector<std::string>& lijst, const std::vector<std::string>& regels) {
    // Counting comes before adding, so a refusal leaves the list untouched rather than half
    // extended.
    std::size_t nieuw = 0;
    for (const auto& r : regels) nieuw += std::ranges::find(lijst, r) == lijst.end();
    if (lijst.size() + nieuw > max_lijst_lengte) return false;
    // Looks again for each rule, because the list grows along the way: a new rule given twice is
    // added once.
    for (const auto& r : regels)
        if (std::ranges::find(lijst, r) == lijst.end()) lijst.push_back(r);
    return true;
}

}  // namespace zindra::kern
