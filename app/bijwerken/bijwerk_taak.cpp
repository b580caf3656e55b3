/*
 * Runs an endless loop that waits, compares the clock with the start of the last check, and checks
 * when one is due. The loop reaches time and work only through BijwerkRooster; start_bijwerk_taak
 * fills that with a timer, the system clock and the real check.
 */
#include "app/bijwerken/bijwerk_taak.hpp"

// GCC 12 misreads the coroutine frame's sized delete as a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <exception>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/bijwerken/bijwerken.hpp"
#include "app/basis/log.hpp"
#include "app/basis/looptijd.hpp"
#include "kern/reken.hpp"

namespace zindra::app::bijwerken {

namespace asio = boost::asio;
using namespace std::chrono_literals;

bool kijk_is_nodig(std::int64_t laatst, std::int64_t nu) {
    // A clock that was set back makes a check due at once; otherwise none would come until it had
    // caught up with `laatst` again.
    return laatst == 0 || nu < laatst || kern::min_sat(nu, laatst) >= 21'600'000;
}

// Holds `werk` by reference, so its owner must outlive the task.
asio::awaitable<void> bijwerk_taak(const Werk& werk, BijwerkRooster rooster) {
    co_await rooster.wacht(45s);
    for (;;) {
        if (kijk_is_nodig(werk.laatst.load(), rooster.nu())) {
            // The outcome is the check's own business; a failure here must not end the task.
            try {
                co_await rooster.kijk();
            } catch (const std::exception& e) {
                basis::log_fout(bijwerk_doel, "bijwerken: kijken brak af: {}", e.what());
            }
        }
        co_await rooster.wacht(600s);
    }
}

void start_bijwerk_taak(std::shared_ptr<BijwerkApp> app, basis::Looptijd& looptijd) {
    BijwerkRooster r;
    r.wacht = [](std::chrono::milliseconds d) -> asio::awaitable<void> {
        // The timer sits in this coroutine's frame and so lives until the wait ends.
        asio::steady_timer t(co_await asio::this_coro::executor, d);
        co_await t.async_wait(asio::use_awaitable);
    };
    r.nu = [app] { return app->gedeeld.context().tijd().systeem_ms(); };
    auto blokkerend = looptijd.blokkerende_uitvoerder();
    r.kijk = [app, blokkerend]() -> asio::awaitable<void> {
        // The loop stays suspended until the check is done, so its checks never overlap, and an
        // exception comes back to the loop's try block.
        co_await asio::co_spawn(
            blokkerend, [app]() -> asio::awaitable<void> {
                (void)kijk_bijwerking(*app, Aanvrager::Achtergrond);
                co_return;
            },
            asio::use_awaitable);
    };
    // The reference stays valid because the functions in `r`, which move into the task, share
    // ownership of `app`.
    const Werk& werk = app->werk;
    asio::co_spawn(looptijd.uitvoerder(), bijwerk_taak(werk, std::move(r)), asio::detached);
}

void start_bijwerk_taak(std::shared_ptr<BijwerkApp> app) {
    if (basis::Looptijd* l = app->looptijd) start_bijwerk_taak(std::move(app), *l);
}

}  // namespace zindra::app::bijwerken
