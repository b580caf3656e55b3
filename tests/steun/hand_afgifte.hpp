// Handed-off work kept for the test to run on its own thread.
#pragma once

#include "app/basis/afgifte.hpp"

#include <deque>
#include <functional>
#include <mutex>

namespace zindra::app {

// Keeps the work until the owner runs it on its own thread: for tests and the
// test host, which want everything a change caused in one place and order.
class HandAfgifte final : public basis::Afgifte {
public:
    void geef_af(std::function<void()> werk) override;
    // Runs everything handed off so far (and what that hands off in turn).
    void voer_uit();
    bool leeg() const;

private:
    mutable std::mutex slot_;
    std::deque<std::function<void()>> rij_;
};

}  // namespace zindra::app
