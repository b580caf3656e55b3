// The background look for a newer version: 45 seconds after start, then a
// glance every ten minutes; a check is due six hours after the last one
// began, or half an hour after a failed one (the check moves `laatst` back).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include <boost/asio/awaitable.hpp>

namespace zindra::app::basis {
class Looptijd;
}

namespace zindra::app::bijwerken {

class Werk;
struct BijwerkApp;

// What the task waits with, reads the clock with and checks with; tests run
// it in virtual time.
struct BijwerkRooster {
    std::function<boost::asio::awaitable<void>(std::chrono::milliseconds)> wacht;
    std::function<std::int64_t()> nu;  // the system clock, ms since the Unix epoch
    std::function<boost::asio::awaitable<void>()> kijk;
};

// Is a check due at `nu` after one that began at `laatst` (0: none yet)?
bool kijk_is_nodig(std::int64_t laatst, std::int64_t nu);

// Never ends by itself.
boost::asio::awaitable<void> bijwerk_taak(const Werk& werk, BijwerkRooster rooster);

// Start-up: the task on the runtime's workers, its checks on the blocking pool.
void start_bijwerk_taak(std::shared_ptr<BijwerkApp> app, basis::Looptijd& looptijd);
// The same on the runtime the updater carries; nothing when it has none.
void start_bijwerk_taak(std::shared_ptr<BijwerkApp> app);

}  // namespace zindra::app::bijwerken
