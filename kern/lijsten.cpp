#include "kern/lijsten.hpp"

#include <algorithm>

namespace zindra::kern {

namespace {

template <class T, class Sleutel>
std::vector<T> drieweg(const std::vector<T>& remote, const std::vector<T>& basis, const std::vector<T>& lokaal,
                       Sleutel sleutel) {
    auto bevat = [&](const std::vector<T>& lijst, const T& x) {
        return std::any_of(lijst.begin(), lijst.end(), [&](const T& y) { return sleutel(y) == sleutel(x); });
    };
    std::vector<T> uit;
    for (const auto& x : remote)
        if (bevat(lokaal, x) || !bevat(basis, x)) uit.push_back(x);
    for (const auto& x : lokaal)
        if (!bevat(basis, x) && !bevat(uit, x)) uit.push_back(x);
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

}  // namespace zindra::kern
