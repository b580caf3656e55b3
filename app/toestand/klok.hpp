// The application clock: the system clock plus the offset learned from the
// sync service. While linked, a jump of the system clock (someone setting the
// time) is taken out of the offset at once, so running rounds keep their
// length, and reported so the sync measures the offset anew.
#pragma once

#include <cstdint>
#include <optional>

#include "app/basis/context.hpp"
#include "kern/boek.hpp"

namespace zindra::app::toestand {

// A change of the system clock against the monotonic clock of at least this
// many ms between two readings counts as a jump.
inline constexpr std::int64_t klok_sprong_grens = 2001;

// ms since the Unix epoch. Any thread, with or without the state lock.
std::int64_t klok_nu(basis::AppContext& ctx);

// Start-up: the offset and the link flag as the stored ledger left them.
void herstel_klok(basis::AppContext& ctx, const kern::Boek& boek);

// The offset a sync round measured. t0 and t1: the system clock (without
// offset) just before the request and when the reply arrived; dienst: the
// service's time from the reply; oud: the offset stored in the ledger. None
// when the round cannot tell (a reply too slow, a clock going back, no time).
// Small differences are ignored so the offset does not wander with latency.
std::optional<std::int64_t> gemeten_klok_verschil(std::int64_t t0, std::int64_t t1, std::int64_t dienst,
                                                  std::int64_t oud);

// Stores an offset in the ledger (saved for the next start) and in the clock.
void zet_klok_verschil(basis::AppContext& ctx, kern::Boek& boek, std::int64_t verschil);

}  // namespace zindra::app::toestand
