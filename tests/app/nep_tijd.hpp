// A clock for tests: system and monotonic time set by hand.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/basis/context.hpp"

namespace zindra::app::test {

class NepTijd final : public basis::Tijdbron {
public:
    std::atomic<std::int64_t> wand{1'750'000'000'000};
    std::atomic<std::int64_t> mono{1'000'000};
    std::int64_t systeem_ms() override { return wand.load(); }
    std::int64_t monotoon_ms() override { return mono.load(); }
    // Real time passes: both clocks move together.
    void loop(std::int64_t ms) {
        wand += ms;
        mono += ms;
    }
};

}  // namespace zindra::app::test
