// The bare waker's loop, shared by the separate floor process (kaal_wekker.cpp)
// and the one loaded into the program (kaal_wekker_binnen.cpp), so both wait
// exactly as the program's clock thread does: a condition variable with a stop
// token and a deadline about 5 ms after every whole second. It does nothing else.
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

struct Wekker {
    std::mutex slot;
    std::condition_variable_any wekker;
    bool gestopt = false;

    void lus(std::stop_token st) {
        for (;;) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
            std::chrono::milliseconds duur(1005 - ms % 1000);
            std::unique_lock l(slot);
            if (wekker.wait_for(l, st, duur, [&] { return gestopt; }) || st.stop_requested()) return;
        }
    }

    void stop() {
        {
            std::lock_guard l(slot);
            gestopt = true;
        }
        wekker.notify_all();
    }
};
