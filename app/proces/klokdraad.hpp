// The clock thread's timing rules: when the next beat falls, and when the
// guard counts as gone.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "app/integratie/schil.hpp"

namespace zindra::app::toestand {
class Gedeeld;
}

namespace zindra::app::proces {

// The sleep that makes the thread wake about 5 ms after the next whole second
// of the application clock; a beat 0 to 5 ms after a second waits for the
// following one. Negative clock values count their remainder as 0..999.
std::chrono::milliseconds klok_wachttijd(std::int64_t klok_nu_ms);

// Is the guard's heartbeat more than 20 seconds old? Both times on one
// monotonic clock; a heartbeat never stored (0) is not judged, and a heartbeat
// that lies ahead counts as age 0.
bool wachter_stil(std::int64_t hartslag_ms, std::int64_t nu_ms);

class Waakhond;

// What one beat of "zindra-klok" reaches.
struct KlokOmgeving {
    schil::Schil& schil;
    toestand::Gedeeld& gedeeld;
    Waakhond* waakhond = nullptr;               // none when not registered
    std::function<void()> wek_sync;             // after a clock jump
    std::function<bool()> wachter_stil_nu;      // the guard's heartbeat judged
    std::function<void()> start_wachter;        // a new guard after silence
    std::function<void()> bewaak_installatie{};  // puts a removed install back
    std::function<void()> volg_beperking{};      // tells a window system's line that came
    std::atomic<std::int64_t> voortgang{-1};    // the progress last given to "hoofd"
};

// One beat: part "klok" (tick and commit, clock jump, floating flame,
// progress, the window system's line) and part "bewaking" (guard, watchdog, install). An exception ends only its
// part, which is logged, and the next beat runs normally.
void klok_slag(KlokOmgeving& o);

}  // namespace zindra::app::proces
