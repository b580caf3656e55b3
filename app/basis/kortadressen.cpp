/*
 * Keeps a bounded queue of addresses under random keys, with one mutex around each lookup and each
 * change.
 */
#include "app/basis/kortadressen.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstdlib>

namespace zindra::app::basis {

std::string Kortadressen::bewaar(std::string adres) {
    if (sodium_init() < 0) std::abort();  // no random source: nothing safe to do
    std::lock_guard s(slot_);
    // An address found here keeps its place in the queue, so asking again does not make it last
    // longer.
    auto gelijk = std::ranges::find(rij_, adres, &std::pair<std::string, std::string>::second);
    if (gelijk != rij_.end()) return gelijk->first;
    constexpr std::string_view tekens = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string sleutel;
    do {
        sleutel.clear();
        for (std::size_t i = 0; i < sleutel_lengte; ++i)
            sleutel += tekens[randombytes_uniform(static_cast<std::uint32_t>(tekens.size()))];
    } while (std::ranges::find(rij_, sleutel, &std::pair<std::string, std::string>::first) != rij_.end());
    // The 65th address pushes out the first, whose key then finds nothing.
    if (rij_.size() >= max_aantal) rij_.pop_front();
    rij_.emplace_back(sleutel, std::move(adres));
    return sleutel;
}

std::optional<std::string> Kortadressen::zoek(std::string_view sleutel) const {
    std::lock_guard s(slot_);
    // Returns a copy, which stays valid when the entry is dropped after the lock is released.
    for (const auto& [k, adres] : rij_)
        if (k == sleutel) return adres;
    return std::nullopt;
}

}  // namespace zindra::app::basis
