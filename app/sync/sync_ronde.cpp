/*
 * Carries out a sync round and decides when the next one comes. sync_ronde copies what it needs
 * out of the shared state, sends it while the state is free for others, and then merges the
 * answer, but only if the link is still the one the request went out with. Its RondeUitkomst
 * steers lus_hier: rest, go on soon, or wait after a failure. What the user should hear is added
 * to gevolgen in the same change of state.
 */
#include "app/sync/sync_ronde.hpp"

// GCC 12 misreads the coroutine frame's sized delete as a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/opslag/boek_json.hpp"
#include "app/toestand/klok.hpp"
#include "app/basis/log.hpp"
#include "app/basis/streng.hpp"
#include "kern/kalender.hpp"
#include "kern/sync_lezen.hpp"
#include "kern/sync_vraag.hpp"

namespace zindra::app::sync {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using kern::Json;

namespace {

// What one round sent, kept until the answer is there: voeg_samen needs verzonden beside a state
// that may have changed since.
struct Vraag {
    kern::Koppeling koppeling;
    kern::Verzonden verzonden;
    Json lichaam;
};

// The fallback is worded to fit the same sentences as a name: "Ontstoken op een ander apparaat."
std::string apparaat_naam(const kern::Boek& boek, const std::string& id) {
    for (const auto& a : boek.apparaten)
        if (a.id == id) return a.naam;
    return "een ander apparaat";
}

// The failure's road: the round failed, the queue and sections stay as they
// are for the next round.
void meld_mislukt(Net& net, std::optional<kern::Bericht> bericht) {
    // Without a bericht the failure shows only in syncStand.
    net.gedeeld.verander([&](toestand::Toestand& t, kern::Moment) {
        t.syncStand = toestand::SyncStand::Mislukt;
        if (bericht) t.werkstaat.gevolgen.emplace_back(std::move(*bericht));
    });
}

}  // namespace

// Reads boek directly, so it has to run while the state is held; sync_ronde calls it inside lees.
Json sync_vraag_json(const kern::Boek& boek, const kern::Verzonden& v, std::string_view versie) {
    auto lichaam = Json::object();
    lichaam.voeg_toe("versie", boek.versie);
    lichaam.voeg_toe("tijdperk", boek.tijdperk);
    auto feiten = kern::te_verzenden_feiten(boek);
    opslag::feiten_naar_json(lichaam, "feiten", std::vector<kern::Feit>(feiten.begin(), feiten.end()));
    lichaam.voeg_toe("registers", kern::registers_json(v));
    lichaam.voeg_toe("wis", boek.wisGepland);
    lichaam.voeg_toe("appVersie", std::string(versie));
    return lichaam;
}

// Tells what another device did to the running round by comparing the phase before and after the
// merge. It gives nothing unless the "sessie" section changed and its writer was not this device.
std::optional<MergeBericht> merge_bericht(const std::vector<std::pair<std::string, std::string>>& gewijzigd,
                                          const kern::Boek& boek, const kern::Staat& oud, const kern::Staat& nieuw,
                                          const kern::Tijdzone& tz, kern::Moment nu) {
    // Without a link this is empty, and any writer with an id counts as another device.
    std::string eigen = boek.koppeling ? boek.koppeling->apparaat : std::string();
    const std::string* door = nullptr;
    for (const auto& [sectie, schrijver] : gewijzigd)
        if (sectie == "sessie" && schrijver != eigen) {
            door = &schrijver;
            break;
        }
    if (!door) return std::nullopt;
    std::string naam = apparaat_naam(boek, *door);
    using kern::Fase;
    using Soort = MergeBericht::Soort;
    if (oud.phase != Fase::Burning && nieuw.phase == Fase::Burning)
        return MergeBericht{Soort::Ontstoken, {basis::vul("De vlam brandt. Ontstoken op {}.", naam), kern::BerichtStijl::Succes}};
    // From here on only a round that ended matters: from Burning or AwaitingHearth to AtHearth.
    if (nieuw.phase != Fase::AtHearth || (oud.phase != Fase::Burning && oud.phase != Fase::AwaitingHearth))
        return std::nullopt;
    // Today's count tells a finished round from a broken one. From Burning, 3 to 4 gives
    // Binnengehaald, while 3 to 3 gives Gedoofd.
    bool gegroeid = kern::dag_som_op(nieuw.stats, nu, tz).rounds > kern::dag_som_op(oud.stats, nu, tz).rounds;
    if (gegroeid)
        return MergeBericht{Soort::Binnengehaald, {basis::vul("Ronde binnengehaald op {}.", naam), kern::BerichtStijl::Succes}};
    if (oud.phase == Fase::Burning)
        return MergeBericht{Soort::Gedoofd, {basis::vul("De vlam is gedoofd op {}.", naam), kern::BerichtStijl::Info}};
    // From AwaitingHearth without a higher count: nothing to tell.
    return std::nullopt;
}

asio::awaitable<RondeUitkomst> sync_ronde(Net& net) {
    basis::AppContext& ctx = net.gedeeld.context();
    std::string versie = net.versie();
    // Builds the whole request in one read, so the token, verzonden and the body belong to the
    // same state. Nothing is held during the network call.
    auto vraag = net.gedeeld.lees([&](const toestand::Toestand& t) -> std::optional<Vraag> {
        if (!t.boek.koppeling) return std::nullopt;
        kern::Moment nu = toestand::klok_nu(ctx);
        Vraag v{*t.boek.koppeling, kern::maak_verzonden(t.boek, t.werkstaat.staat, t.bureaublad, nu), {}};
        v.lichaam = sync_vraag_json(t.boek, v.verzonden, versie);
        return v;
    });
    if (!vraag) co_return RondeUitkomst::NietGekoppeld;
    // Refers into vraag, which lives in the coroutine's frame until the round returns.
    const std::string& token = vraag->koppeling.token;

    // t0 and t1 enclose the request, so the service's own time in the answer falls between them;
    // the clock measurement below builds on that.
    std::int64_t t0 = ctx.tijd().systeem_ms();
    SyncUitslag uit = co_await sync_verzoek(net, "/v1/sync", vraag->lichaam, token);
    std::int64_t t1 = ctx.tijd().systeem_ms();

    if (!uit && uit.error().soort == SyncFout::Soort::Status) {
        std::uint16_t s = uit.error().status;
        // These two statuses mean the service no longer accepts this device. The token sent goes
        // along, as the link may have changed while waiting.
        if (s == 401 || s == 410) {
            verbreek_koppeling(net, token, "Dit apparaat hoort niet meer bij je vuur. Je voortgang hier blijft staan.");
            co_return RondeUitkomst::Verbroken;
        }
        basis::log_fout(sync_doel, "de server weigert de sync (fout {})", s);
        std::optional<kern::Bericht> bericht;
        // exchange returns the previous status, so the same one is shown once: 500, 500 gives one
        // message, 500, 404 gives two. A 429 is tested first and leaves laatsteFout alone.
        if (s != 429 && net.laatsteFout.exchange(s) != s)
            bericht = kern::Bericht{basis::vul("Bijwerken met je andere apparaten lukt niet (fout {}). Kijk of er een nieuwe "
                                        "versie van Zindra is.",
                                        s),
                                    kern::BerichtStijl::Waarschuwing};
        meld_mislukt(net, std::move(bericht));
        co_return RondeUitkomst::Mislukt;
    }
    std::optional<kern::SyncAntwoord> antwoord;
    // A network error, an incomplete reply and an unreadable one all leave antwoord empty and
    // share the silent failure below.
    if (uit && kern::antwoord_volledig(*uit))
        if (auto a = kern::lees_sync_antwoord(*uit)) antwoord = std::move(*a);
    if (!antwoord) {
        meld_mislukt(net, std::nullopt);
        co_return RondeUitkomst::Mislukt;
    }
    // Forgets the last status after a good answer, so the same error is shown again if it comes
    // back later.
    net.laatsteFout.store(0);

    net.gedeeld.zonder_vastleggen([&](toestand::Toestand& t) {
        // The user may have left or linked anew during the request; an answer to the old token
        // must not touch the clock of the new link.
        if (!t.boek.koppeling || !zelfde_geheim(t.boek.koppeling->token, token)) return;
        if (auto v = toestand::gemeten_klok_verschil(t0, t1, antwoord->nu, t.boek.klok)) toestand::zet_klok_verschil(ctx, t.boek, *v);
    });

    co_return net.gedeeld.verander([&](toestand::Toestand& t, kern::Moment nu) {
        // Checked again, because the state was free between the clock correction and this change.
        if (!t.boek.koppeling || !zelfde_geheim(t.boek.koppeling->token, token))
            return RondeUitkomst::KoppelingGewijzigd;
        // A copy, since voeg_samen changes werkstaat in place and merge_bericht needs the state
        // from before.
        kern::Staat oud = t.werkstaat.staat;
        auto samen = kern::voeg_samen(t.boek, vraag->verzonden, *antwoord, t.werkstaat, t.bureaublad, nu);
        t.syncStand = toestand::SyncStand::Bij;
        auto bericht = merge_bericht(samen.gewijzigd, t.boek, oud, t.werkstaat.staat, t.werkstaat.tijdzone, nu);
        if (bericht) {
            // The commit shows both once the lock is let go; the notification
            // only when the user wants notifications.
            t.werkstaat.gevolgen.emplace_back(bericht->bericht);
            if (bericht->soort == MergeBericht::Soort::Ontstoken)
                t.werkstaat.gevolgen.emplace_back(kern::Melding{
                    "De vlam brandt 🔥",
                    basis::vul("{} Je afleiding staat op slot tot de ronde klaar is.", bericht->bericht.tekst),
                    kern::MeldingSoort::Ronde});
        }
        // Meer makes lus_hier start a follow-up round instead of resting.
        return samen.meer ? RondeUitkomst::Meer : RondeUitkomst::Bij;
    });
}

namespace {

// Has no way out of its own: each outcome leads back to the top. fouten counts failures in a row,
// vervolg the follow-up rounds.
asio::awaitable<void> lus_hier(std::shared_ptr<Net> net) {
    std::uint32_t fouten = 0;
    std::uint32_t vervolg = 0;
    auto ex = co_await asio::this_coro::executor;
    for (;;) {
        // After a failure only the wait is awaited and not the wake, so local changes do not cut
        // the delay short.
        if (fouten > 0) {
            co_await slaap(*net, wachttijd(fouten));
        } else {
            // Read once per turn: if the live channel comes or goes during the rest, that counts
            // from the next turn.
            bool live = net->gedeeld.lees([](const toestand::Toestand& t) { return t.liveVerbonden; });
            asio::steady_timer rust(ex, live ? net->tijden.rustLive : net->tijden.rust);
            auto wie = co_await (net->wek.wacht() || rust.async_wait(asio::as_tuple(asio::use_awaitable)));
            // A wake is followed by a short settling time, so changes made close together go out
            // in one round. After the timer there is nothing to gather.
            if (wie.index() == 0) co_await slaap(*net, net->tijden.bezinken);
        }
        switch (co_await sync_ronde(*net)) {
            case RondeUitkomst::Bij:
            case RondeUitkomst::NietGekoppeld:
            case RondeUitkomst::Verbroken:
                fouten = 0;
                vervolg = 0;
                break;
            case RondeUitkomst::Meer:
            case RondeUitkomst::KoppelingGewijzigd:
                fouten = 0;
                // geef lets the next turn skip the rest. If the maximum were 3, three rounds in a
                // row would follow on directly and the fourth would pause first, so a service that
                // keeps answering Meer cannot keep the loop spinning.
                if (vervolg < max_vervolgrondes) {
                    ++vervolg;
                    net->wek.geef();
                } else {
                    co_await slaap(*net, net->tijden.pauze);
                    vervolg = 0;
                }
                break;
            case RondeUitkomst::Mislukt: ++fouten; break;
        }
    }
}

}  // namespace

// It races the wake against the rest timer.
asio::awaitable<void> sync_lus(std::shared_ptr<Net> net) {
    // Taken out before net is moved into lus_hier, as the two arguments have no fixed order.
    auto ex = net->uitvoerder;
    return basis::op_eigen_streng(ex, lus_hier(std::move(net)));
}

}  // namespace zindra::app::sync
