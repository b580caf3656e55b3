// A sleep that another thread can cut short: the clock thread sleeps through
// seconds in which nothing can move, and a change that needs its beat again
// wakes it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace zindra::app::basis {

class Wekker {
public:
    // Sleeps `duur`, or until woken or until `st` asks to stop; false when
    // stopping. A wake given while nobody slept cuts the next sleep short.
    bool slaap(std::stop_token st, std::chrono::milliseconds duur) {
        std::unique_lock l(slot_);
        cv_.wait_for(l, st, duur, [this] { return gewekt_; });
        gewekt_ = false;
        return !st.stop_requested();
    }
    void wek() {
        {
            std::lock_guard l(slot_);
            gewekt_ = true;
        }
        cv_.notify_all();
    }

private:
    std::mutex slot_;
    std::condition_variable_any cv_;
    bool gewekt_ = false;
};

}  // namespace zindra::app::basis
