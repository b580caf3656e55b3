/*
 * Keeps the two long tasks of the sync client running and wires that client up at start-up.
 * maak_sync comes first and puts the new Net in the cell; start_sync then publishes the token and
 * spawns one supervisor per task, both holding that same Net. A supervisor awaits its task, so a
 * failure reaches it as an exception, becomes one log line and is followed by a pause and a fresh
 * start.
 */
#include "app/sync/sync_bewaak.hpp"

// GCC 12 misreads the coroutine frame's sized delete as a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <exception>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/sync/sync_cel.hpp"
#include "app/basis/log.hpp"
#include "app/basis/looptijd.hpp"
#include "app/sync/sync_live.hpp"
#include "app/sync/sync_ronde.hpp"

namespace zindra::app::sync {

namespace asio = boost::asio;

namespace {

std::string beschrijf(const std::string& naam, std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return basis::vul("taak {} raakte in paniek: {}", naam, x.what());
    } catch (...) {
        return basis::vul("taak {} raakte in paniek", naam);
    }
}

}  // namespace

asio::awaitable<void> bewaak(std::shared_ptr<Net> net, std::string naam, SyncTaak taak) {
    for (;;) {
        // Carried out of the handler because co_await is not allowed inside a catch block, and the
        // pause below needs one.
        std::exception_ptr fout;
        try {
            // A task of its own on a strand of its own: its failure ends only it.
            co_await asio::co_spawn(asio::make_strand(net->uitvoerder), taak(net), asio::use_awaitable);
            co_return;
        } catch (...) {
            fout = std::current_exception();
        }
        basis::log_fout(sync_doel, "{} is onderuit gegaan ({}) en begint over tien seconden opnieuw", naam,
                 beschrijf(naam, fout));
        // The log line spells this pause out as ten seconds, so change that text together with
        // tijden.herstart.
        co_await slaap(*net, net->tijden.herstart);
    }
}

asio::awaitable<void> bewaak_sync(std::shared_ptr<Net> net) { return bewaak(std::move(net), "de sync", sync_lus); }

asio::awaitable<void> bewaak_live(std::shared_ptr<Net> net) {
    return bewaak(std::move(net), "de live-verbinding", live_lus);
}

std::shared_ptr<Net> maak_sync(toestand::Gedeeld& gedeeld, SyncCel& cel, basis::Looptijd& looptijd) {
    NetOpties o;
    o.basis = sync_basis_uit_omgeving();
    auto net = std::make_shared<Net>(gedeeld, looptijd.uitvoerder(), std::move(o));
    cel.zet(net);
    return net;
}

void start_sync(std::shared_ptr<Net> net) {
    deel_token(*net);
    // Copied first, since the last spawn moves `net` away.
    auto ex = net->uitvoerder;
    asio::co_spawn(asio::make_strand(ex), bewaak_sync(net), asio::detached);
    asio::co_spawn(asio::make_strand(ex), bewaak_live(std::move(net)), asio::detached);
}

}  // namespace zindra::app::sync
