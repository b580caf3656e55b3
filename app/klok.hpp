// The application clock: the system clock plus the offset learned from the
// sync service. While linked, a jump of the system clock (someone setting the
// time) is taken out of the offset at once, so running rounds keep their
// length, and reported so the sync measures the offset anew.
#pragma once

#include <cstdint>

#include "app/context.hpp"
#include "kern/boek.hpp"

namespace zindra::app {

// A change of the system clock against the monotonic clock of at least this
// many ms between two readings counts as a jump.
inline constexpr std::int64_t klok_sprong_grens = 2001;

// ms since the Unix epoch. Any thread, with or without the state lock.
std::int64_t klok_nu(AppContext& ctx);

// Start-up: the offset and the link flag as the stored ledger left them.
void herstel_klok(AppContext& ctx, const kern::Boek& boek);

}  // namespace zindra::app
