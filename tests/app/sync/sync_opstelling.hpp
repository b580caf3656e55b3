// One device with a sync client for tests: the real state, commit and data
// file of AppOpstelling, a Net on a pool of its own, and helpers to run the
// client's coroutines to their end.
#pragma once

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/sync/sync_cel.hpp"
#include "app/sync/syncnet.hpp"
#include "tests/app/app_opstelling.hpp"
#include "fakes/nep_dienst.hpp"

namespace zindra::app::test {

namespace asio = boost::asio;
using namespace zindra::app::sync;

// Sleeps that take no time, each recorded.
struct NepSlaap {
    std::mutex slot;
    std::vector<Duur> geslapen;
    Duur echt{0};  // real time each sleep takes, so retry loops do not spin
    Slaper slaper() {
        return [this](Duur d) -> asio::awaitable<void> {
            {
                std::lock_guard s(slot);
                geslapen.push_back(d);
            }
            if (echt.count() > 0) {
                asio::steady_timer t(co_await asio::this_coro::executor, echt);
                co_await t.async_wait(asio::use_awaitable);
            }
        };
    }
    std::vector<Duur> lijst() {
        std::lock_guard s(slot);
        return geslapen;
    }
};

struct Toestel {
    AppOpstelling app;
    asio::thread_pool pool{2};
    std::shared_ptr<Net> net;

    SyncCel cel;

    explicit Toestel(const std::string& basis, NetOpties o = {}) {
        o.basis = basis;
        net = std::make_shared<Net>(app.gedeeld, pool.get_executor(), std::move(o));
        cel.zet(net);
        app.omgeving.sync = &cel;
    }
    ~Toestel() {
        pool.stop();
        pool.join();
    }

    // Runs `a` to its end on a strand, as the client runs its tasks: the
    // tests' own races (`a || b`) need one.
    template <class T>
    T voer(asio::awaitable<T> a) {
        auto f = asio::co_spawn(asio::make_strand(pool), std::move(a), asio::use_future);
        if constexpr (std::is_void_v<T>) {
            f.get();
            app.afgifte.voer_uit();
        } else {
            T uit = f.get();
            app.afgifte.voer_uit();
            return uit;
        }
    }
    // Starts a loop of the client on the bare pool: the loops must be sound
    // on any executor.
    void start(asio::awaitable<void> a) { asio::co_spawn(pool.get_executor(), std::move(a), asio::detached); }

    toestand::Toestand toestand() { return app.toestand(); }
    std::vector<std::string> berichten() {
        app.afgifte.voer_uit();
        std::vector<std::string> uit;
        std::lock_guard s(app.vensters.slot);
        for (auto& [naam, payload] : app.vensters.events)
            if (naam == "bericht") uit.push_back(payload);
        return uit;
    }
};

// Polls a condition for up to five seconds of real time.
template <class F>
bool wacht_tot(F f, std::chrono::milliseconds max = std::chrono::seconds(5)) {
    auto eind = std::chrono::steady_clock::now() + max;
    while (std::chrono::steady_clock::now() < eind) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return f();
}

inline NieuweKoppeling als_link(const proef::NepDienst::Link& l, std::string door = "") {
    return NieuweKoppeling{l.vuur, l.apparaat, l.token, std::move(door)};
}

}  // namespace zindra::app::test
