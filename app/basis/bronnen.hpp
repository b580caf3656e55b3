// The real time and randomness source for the core: the system clock and the
// operating system's random generator.
#pragma once

#include <memory>

#include "kern/bron.hpp"

namespace zindra::app::basis {

class SysteemBron final : public kern::Bron {
public:
    SysteemBron();
    // CLOCK_REALTIME in whole ms (sub-millisecond part dropped).
    kern::Moment utc_nu_ms() override;
    // From the OS random source through libsodium; never seeded from the time.
    std::uint64_t toeval() override;
};

std::shared_ptr<kern::Bron> maak_systeem_bron();

}  // namespace zindra::app::basis
