/*
 * Starts immediate, delayed and looping work on a small runtime and checks what stopping and
 * failing do to it. stop() must wake sleepers, wait for work that is running and drop what is
 * still delayed; after it, new work is refused with false. The jobs report back through atomics,
 * and the tests poll those with a deadline.
 */
#include "app/basis/taken.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "app/basis/looptijd.hpp"

using namespace zindra::app;
using namespace std::chrono_literals;

namespace {

// Polls with a deadline: true once `klaar` holds.
template <class F>
bool binnen(std::chrono::milliseconds max, F klaar) {
    auto eind = std::chrono::steady_clock::now() + max;
    // The condition is tested before the clock, so work that is already done passes however short
    // the limit.
    while (!klaar()) {
        if (std::chrono::steady_clock::now() > eind) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

}  // namespace

TEST(Taken, StopWaitsForRunningWorkAndDropsDelayedWork) {
    basis::Looptijd looptijd(1, 2);
    auto taken = std::make_unique<basis::Taken>(looptijd);
    std::atomic<bool> begonnen{false}, af{false}, later_gedaan{false}, uitgesteld{false}, lus_weg{false};
    taken->start("proef", [&](std::stop_token) {
        begonnen = true;
        std::this_thread::sleep_for(50ms);  // not woken by the stop: it must be waited for
        af = true;
    });
    // Ten minutes is far beyond the five seconds allowed to stop(), so a stop that sat out the
    // delay would fail the test.
    taken->later("proef-later", 10min, [&](std::stop_token) { uitgesteld = true; });
    taken->lus("proef-lus", [&, t = taken.get()](std::stop_token st) {
        // Only a slaap that returns false on the stop ends this loop. The raw pointer stays good,
        // as the group is destroyed after stop() has waited for the loop.
        while (t->slaap(st, 10min)) {
        }
        lus_weg = true;
    });
    // Without this wait the stop could come before the job has begun, and af would prove nothing.
    ASSERT_TRUE(binnen(5s, [&] { return begonnen.load(); }));
    auto t0 = std::chrono::steady_clock::now();
    taken->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
    EXPECT_TRUE(af);
    EXPECT_TRUE(lus_weg);
    EXPECT_FALSE(uitgesteld);
    EXPECT_FALSE(taken->start("te-laat", [&](std::stop_token) { later_gedaan = true; }));
    EXPECT_FALSE(taken->later("te-laat", 0ms, [&](std::stop_token) { later_gedaan = true; }));
    taken.reset();
    EXPECT_FALSE(later_gedaan);
}

TEST(Taken, DelayedWorkRunsAfterItsDelayAndAFailingJobStopsNoOther) {
    basis::Looptijd looptijd(1, 1);
    basis::Taken taken(looptijd);
    std::atomic<int> gedaan{0};
    auto t0 = std::chrono::steady_clock::now();
    std::atomic<std::chrono::steady_clock::duration> na{};
    // The exception must stay inside its job: escaping from a thread's body it would end the whole
    // process.
    taken.start("kapot", [](std::stop_token) { throw std::runtime_error("kapot"); });
    taken.later("na", 100ms, [&](std::stop_token) {
        // Stored before the count goes up, so na is set by the time the test sees 2.
        na = std::chrono::steady_clock::now() - t0;
        ++gedaan;
    });
    taken.start("heel", [&](std::stop_token) { ++gedaan; });
    ASSERT_TRUE(binnen(5s, [&] { return gedaan.load() == 2; }));
    EXPECT_GE(na.load(), 100ms);
}
