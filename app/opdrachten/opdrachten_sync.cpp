// The commands of the sync group. Their bodies wait on the sync service, so
// each runs as a task of the client's runtime and answers through the handle
// when the service has answered.
#include "app/opdrachten/opdracht_lichamen.hpp"

// GCC 12 misreads the coroutine frame's sized delete as a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <exception>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>

#include "app/basis/log.hpp"
#include "app/basis/looptijd.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "app/sync/sync_cel.hpp"
#include "app/sync/sync_code.hpp"
#include "app/sync/sync_groep.hpp"

namespace zindra::app::opdrachten::lichaam {

namespace asio = boost::asio;
using sync::Net;
using sync::SyncFout;
using sync::SyncWeigering;

namespace {

std::shared_ptr<Net> vind_net(const Opdrachtomgeving& o) { return o.sync ? o.sync->net() : nullptr; }

// Runs a body on a strand of its own, like every task of the client, and
// answers with what it gives. The strand lies over the commands' runtime,
// which outlives every command task, and not over the client's: this thread
// lets go of the strand only after co_spawn returns, which may be after the
// answer, and by then the client's runtime may be gone. The client's own work
// inside the body still runs on the client's runtime.
template <class Maak>
void draai(const Opdrachtomgeving& o, std::string_view naam, Antwoordgreep antwoord, Maak maak) {
    auto net = vind_net(o);
    if (!net) {
        antwoord.geef(weiger(sync::fout_tekst(SyncFout::verbinding())));
        return;
    }
    asio::co_spawn(asio::make_strand(o.looptijd.uitvoerder()), maak(net), [antwoord, naam](std::exception_ptr e, Uitslag u) {
        if (!e) {
            antwoord.geef(std::move(u));
            return;
        }
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            basis::log_fout("zindra_lib::opdrachten", "opdracht {} mislukt: {}", naam, x.what());
        } catch (...) {
            basis::log_fout("zindra_lib::opdrachten", "opdracht {} mislukt", naam);
        }
        antwoord.geef(weiger(tekst_mislukt));
    });
}

asio::awaitable<Uitslag> als_uitslag(asio::awaitable<SyncWeigering> a) {
    if (auto w = co_await std::move(a)) co_return weiger(*w);
    co_return niets();
}

// Coroutines take their arguments by value: a lambda's captures would be gone
// by the time they run.
asio::awaitable<Uitslag> keur(std::shared_ptr<Net> n, std::string code) {
    auto uit = co_await sync::keur_code(std::move(n), std::move(code));
    if (!uit) co_return weiger(uit.error());
    co_return kern::Json(std::move(*uit));
}

asio::awaitable<Uitslag> bekijk(std::shared_ptr<Net> n, std::string code) {
    auto uit = co_await sync::bekijk_code(std::move(n), std::move(code));
    if (!uit) co_return weiger(uit.error());
    co_return std::move(*uit);
}

asio::awaitable<Uitslag> verlaat(std::shared_ptr<Net> n) {
    co_await sync::verlaat_vuur(std::move(n));
    co_return niets();
}

}  // namespace

Uitslag sync_nu(const Opdrachtomgeving& o, const Argumenten&) {
    if (o.sync) o.sync->wek();
    return niets();
}

void maak_vuur(const Opdrachtomgeving& o, const Argumenten&, Antwoordgreep a) {
    draai(o, "maak_vuur", std::move(a), [](std::shared_ptr<Net> n) { return als_uitslag(sync::zorg_voor_vuur(n)); });
}

void annuleer_code(const Opdrachtomgeving& o, const Argumenten&, Antwoordgreep a) {
    if (auto net = vind_net(o)) sync::annuleer_code(net);
    a.geef(niets());
}

void wis_vuur(const Opdrachtomgeving& o, const Argumenten&, Antwoordgreep a) {
    draai(o, "wis_vuur", std::move(a), [](std::shared_ptr<Net> n) { return als_uitslag(sync::wis_vuur(n)); });
}

void verlaat_vuur(const Opdrachtomgeving& o, const Argumenten&, Antwoordgreep a) {
    draai(o, "verlaat_vuur", std::move(a), [](std::shared_ptr<Net> n) { return verlaat(n); });
}

void verwijder_apparaat(const Opdrachtomgeving& o, const Argumenten& args, Antwoordgreep a) {
    auto id = args.tekst("apparaat");
    if (!id) return a.geef(std::unexpected(std::move(id.error())));
    draai(o, "verwijder_apparaat", std::move(a),
          [id = std::move(*id)](std::shared_ptr<Net> n) { return als_uitslag(sync::verwijder_apparaat(n, id)); });
}

void hernoem_apparaat(const Opdrachtomgeving& o, const Argumenten& args, Antwoordgreep a) {
    auto naam = args.tekst("naam");
    if (!naam) return a.geef(std::unexpected(std::move(naam.error())));
    draai(o, "hernoem_apparaat", std::move(a),
          [naam = std::move(*naam)](std::shared_ptr<Net> n) { return als_uitslag(sync::hernoem_apparaat(n, naam)); });
}

void keur_code(const Opdrachtomgeving& o, const Argumenten& args, Antwoordgreep a) {
    auto code = args.tekst("code");
    if (!code) return a.geef(std::unexpected(std::move(code.error())));
    draai(o, "keur_code", std::move(a), [code = std::move(*code)](std::shared_ptr<Net> n) { return keur(n, code); });
}

void bekijk_code(const Opdrachtomgeving& o, const Argumenten& args, Antwoordgreep a) {
    auto code = args.tekst("code");
    if (!code) return a.geef(std::unexpected(std::move(code.error())));
    draai(o, "bekijk_code", std::move(a), [code = std::move(*code)](std::shared_ptr<Net> n) { return bekijk(n, code); });
}

void vraag_code(const Opdrachtomgeving& o, const Argumenten&, Antwoordgreep a) {
    draai(o, "vraag_code", std::move(a), [](std::shared_ptr<Net> n) { return als_uitslag(sync::vraag_code(n)); });
}

}  // namespace zindra::app::opdrachten::lichaam
