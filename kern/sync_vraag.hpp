// What the next sync round sends: the sections changed since they were last
// agreed, with the version each change builds on, and the oldest queued facts.
#pragma once

#include <cstddef>
#include <span>

#include "kern/boek.hpp"
#include "kern/json.hpp"
#include "kern/samenvoegen.hpp"
#include "kern/staat.hpp"

namespace zindra::kern {

inline constexpr std::size_t max_feiten_per_vraag = 500;

// A changed section is sent over the raw copy the service last gave, so that
// members a newer version wrote and this one does not know survive.
Verzonden maak_verzonden(const Boek& boek, const Staat& s, const Bureaublad& b, Moment nu);

// The request's "registers": {"name": {"w": value, "b": base version}, ...}
// in ascending name order.
Json registers_json(const Verzonden& v);

// The facts the request carries: the oldest of the queue, at most 500.
std::span<const Feit> te_verzenden_feiten(const Boek& boek);

}  // namespace zindra::kern
