// The news a window-system back end gives when the front application may
// have changed: one callback, set by whoever serves the back end, called
// from the back end's own event thread. Only a hint that wakes the guard
// early; the front application is still read the ordinary way.
#pragma once

#include <functional>
#include <mutex>

namespace zindra::platform::linuxos {

class Voorgrondsein {
public:
    void zet(std::function<void()> melder) {
        std::lock_guard s(slot_);
        melder_ = std::move(melder);
    }
    // Called under the lock, so a callback taken away (zet({})) never runs after.
    void meld() {
        std::lock_guard s(slot_);
        if (melder_) melder_();
    }

private:
    std::mutex slot_;
    std::function<void()> melder_;
};

}  // namespace zindra::platform::linuxos
