#include "app/sync/opzoeken.hpp"

// GCC 12 misreads the coroutine frame's sized delete as a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "platform/draad.hpp"

namespace zindra::app::sync {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;
using namespace asio::experimental::awaitable_operators;

namespace {

using Antwoordkanaal = asio::experimental::concurrent_channel<void(error_code, Eindpunten)>;
using Sleutel = std::pair<std::string, std::string>;

error_code gai_fout(int r) {
    switch (r) {
        case EAI_NONAME:
#ifdef EAI_NODATA
        case EAI_NODATA:
#endif
            return asio::error::host_not_found;
        case EAI_AGAIN: return asio::error::host_not_found_try_again;
        case EAI_MEMORY: return asio::error::no_memory;
        case EAI_SYSTEM: return error_code(errno, boost::system::system_category());
        default: return asio::error::no_recovery;
    }
}

std::optional<unsigned short> als_poort(const std::string& p) {
    unsigned waarde = 0;
    auto [eind, fout] = std::from_chars(p.data(), p.data() + p.size(), waarde);
    if (fout != std::errc{} || eind != p.data() + p.size() || p.empty() || waarde > 65535) return std::nullopt;
    return static_cast<unsigned short>(waarde);
}

}  // namespace

ZoekUitslag zoek_bij_systeem(const std::string& host, const std::string& poort) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
    addrinfo* lijst = nullptr;
    int r = ::getaddrinfo(host.c_str(), poort.c_str(), &hints, &lijst);
    if (r != 0) return std::unexpected(gai_fout(r));
    Eindpunten uit;
    for (addrinfo* a = lijst; a; a = a->ai_next) {
        if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
        tcp::endpoint e;
        std::memcpy(e.data(), a->ai_addr, std::min<std::size_t>(a->ai_addrlen, sizeof(sockaddr_in6)));
        uit.push_back(e);
    }
    ::freeaddrinfo(lijst);
    if (uit.empty()) return std::unexpected(error_code(asio::error::host_not_found));
    return uit;
}

struct Opzoeker::Binnen {
    struct Wachter {
        explicit Wachter(const asio::any_io_executor& ex) : kanaal(ex, 1) {}
        Antwoordkanaal kanaal;
    };
    // Held weakly: when the waiter's execution context shuts down with the
    // wait still pending, the waiter goes with it, and the answer that comes
    // later finds nobody to touch.
    struct Lopend {
        std::vector<std::weak_ptr<Wachter>> wachters;
        bool begonnen = false;
    };

    Zoekfunctie zoek;
    std::mutex slot;
    std::condition_variable wek;
    bool stoppen = false;
    std::map<Sleutel, Lopend> lopend;
    std::deque<Sleutel> rij;
    // Draads of its own, not a runtime's pool: the process's lookups are never
    // joined (see gedeeld()), and a pool that is would wait on a hung one.
    std::vector<platform::Draad> draden;

    void werk() {
        std::unique_lock s(slot);
        for (;;) {
            wek.wait(s, [&] { return stoppen || !rij.empty(); });
            if (stoppen) return;
            Sleutel k = std::move(rij.front());
            rij.pop_front();
            lopend[k].begonnen = true;
            s.unlock();
            ZoekUitslag uit = zoek(k.first, k.second);
            s.lock();
            auto it = lopend.find(k);
            // Handed over under the lock: a waiter that has left is no longer
            // here, and one that is here is still waiting and leaves only
            // through this lock, so the last hold on its channel is its own.
            for (auto& zwak : it->second.wachters) {
                auto w = zwak.lock();
                if (!w) continue;
                if (uit) (void)w->kanaal.try_send(error_code{}, *uit);
                else (void)w->kanaal.try_send(uit.error(), Eindpunten{});
            }
            lopend.erase(it);
        }
    }

    // A waiter leaves (answered or out of time). A lookup nobody waits for
    // any more that has not begun is dropped.
    void verlaat(const Sleutel& k, const std::shared_ptr<Wachter>& w) {
        std::lock_guard s(slot);
        auto it = lopend.find(k);
        if (it == lopend.end()) return;
        auto& ws = it->second.wachters;
        std::erase_if(ws, [&](const std::weak_ptr<Wachter>& z) {
            auto v = z.lock();
            return !v || v == w;
        });
        if (ws.empty() && !it->second.begonnen) {
            lopend.erase(it);
            rij.erase(std::remove(rij.begin(), rij.end(), k), rij.end());
        }
    }
};

Opzoeker::Opzoeker(Zoekfunctie zoek, std::size_t draden) : binnen_(std::make_shared<Binnen>()) {
    binnen_->zoek = std::move(zoek);
    for (std::size_t i = 0; i < std::max<std::size_t>(draden, 1); ++i)
        binnen_->draden.emplace_back("zindra-opzoeken", [b = binnen_.get()](std::stop_token) { b->werk(); });
}

Opzoeker::~Opzoeker() {
    {
        std::lock_guard s(binnen_->slot);
        binnen_->stoppen = true;
    }
    binnen_->wek.notify_all();
    for (auto& d : binnen_->draden) d.wacht();
}

Opzoeker& Opzoeker::gedeeld() {
    static Opzoeker* o = new Opzoeker();
    return *o;
}

asio::awaitable<ZoekUitslag> Opzoeker::zoek(std::string host, std::string poort,
                                            std::chrono::steady_clock::time_point einde) {
    auto p = als_poort(poort);
    if (!p) co_return std::unexpected(error_code(asio::error::invalid_argument));
    error_code ipfout;
    auto ip = asio::ip::make_address(host, ipfout);
    if (!ipfout) co_return Eindpunten{tcp::endpoint(ip, *p)};

    auto ex = co_await asio::this_coro::executor;
    auto w = std::make_shared<Binnen::Wachter>(ex);
    Sleutel k{std::move(host), std::move(poort)};
    {
        std::lock_guard s(binnen_->slot);
        auto [it, nieuw] = binnen_->lopend.try_emplace(k);
        it->second.wachters.push_back(w);
        if (nieuw) binnen_->rij.push_back(k);
    }
    binnen_->wek.notify_one();

    asio::steady_timer wekker(ex, einde);
    auto r = co_await (w->kanaal.async_receive(asio::as_tuple(asio::use_awaitable)) ||
                       wekker.async_wait(asio::as_tuple(asio::use_awaitable)));
    binnen_->verlaat(k, w);
    if (r.index() == 1) co_return std::unexpected(error_code(asio::error::timed_out));
    auto [fout, eindpunten] = std::get<0>(std::move(r));
    if (fout) co_return std::unexpected(fout);
    co_return eindpunten;
}

}  // namespace zindra::app::sync
