// The clock thread's timing rules: when the next beat falls, and when the
// guard counts as gone.
#pragma once
#include <chrono>
#include <cstdint>

namespace zindra::app {

// The sleep that makes the thread wake about 5 ms after the next whole second
// of the application clock; a beat 0 to 5 ms after a second waits for the
// following one. Negative clock values count their remainder as 0..999.
std::chrono::milliseconds klok_wachttijd(std::int64_t klok_nu_ms);

// Is the guard's heartbeat more than 20 seconds old? Both times on one
// monotonic clock; a heartbeat never stored (0) is not judged, and a heartbeat
// that lies ahead counts as age 0.
bool wachter_stil(std::int64_t hartslag_ms, std::int64_t nu_ms);

}  // namespace zindra::app
