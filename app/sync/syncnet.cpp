/*
 * Turns a JSON request into one POST and its answer into a value or a SyncFout, and keeps the link
 * to the group in the shared state. A link is stored or dropped inside gedeeld.verander;
 * deel_token then reads it back, publishes its token to tokenKanaal and wakes the sync task, so it
 * has to run after the change. The backoff, the sleep and the cell that holds one Net serve the
 * tasks around this.
 */
#include "app/sync/syncnet.hpp"

// GCC 12 misreads the coroutine frame's sized delete as a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <sodium.h>

#include <cstdlib>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "app/basis/log.hpp"
#include "app/sync/sync_cel.hpp"
#include "kern/samenvoegen.hpp"
#include "kern/secties.hpp"

namespace zindra::app::sync {

namespace asio = boost::asio;
using kern::Json;

namespace {

HttpInstellingen http_instellingen(const basis::AppContext& ctx, const NetOpties& o) {
    HttpInstellingen h;
    h.gebruikersagent = basis::vul("Zindra/{} ({})", ctx.app_versie(), sync_platform);
    h.verbindLimiet = o.tijden.verbind;
    h.verzoekLimiet = o.tijden.verzoek;
    h.extraVertrouwd = o.extraVertrouwd;
    h.opzoeker = o.opzoeker;
    return h;
}

}  // namespace

// Members initialise in the order the class declares them: basis before adres, which parses it,
// and client while g is still whole, before gedeeld moves from it.
Net::Net(toestand::Gedeeld g, asio::any_io_executor ex, NetOpties o)
    : basis(schoon_basis(o.basis)),
      adres(ontleed_adres(basis)),
      client(ex, http_instellingen(g.context(), o)),
      tokenKanaal(ex),
      wek(ex),
      gedeeld(std::move(g)),
      uitvoerder(std::move(ex)),
      tijden(o.tijden),
      slaper(std::move(o.slaper)) {}

std::string Net::versie() const { return std::string(gedeeld.context().app_versie()); }

std::string sync_basis_uit_omgeving() {
    const char* w = std::getenv("ZINDRA_SYNC_ADRES");
    if (!w || !*w) return std::string(ingebouwde_sync_basis);
    if (auto b = toegestane_basis(w)) return *b;
    basis::log_waarschuwing(sync_doel, "ZINDRA_SYNC_ADRES wordt genegeerd: alleen https of http://127.0.0.1 mag");
    return std::string(ingebouwde_sync_basis);
}

std::string fout_tekst(const SyncFout& f) {
    if (f.soort == SyncFout::Soort::Verbinding) return "Geen verbinding. Probeer het zo nog eens.";
    switch (f.status) {
        case 401:
        case 410: return "Dit apparaat hoort niet meer bij het vuur.";
        case 404: return "Die code klopt niet of is verlopen.";
        case 429: return "Even rustig aan. Probeer het over een minuut opnieuw.";
        default: return basis::vul("Dat lukte niet (fout {}).", f.status);
    }
}

std::string fout_debug(const SyncFout& f) {
    if (f.soort == SyncFout::Soort::Verbinding) return "Verbinding";
    return basis::vul("Status({})", f.status);
}

SyncUitslag deel_in(const std::expected<HttpAntwoord, HttpMislukt>& a) {
    if (!a) return std::unexpected(SyncFout::verbinding());
    unsigned s = a->status;
    if (s >= 500 && s <= 599) return std::unexpected(SyncFout::verbinding());
    // Clamped before narrowing: 70000 becomes 65535, where a bare cast would wrap to 4464.
    if (s < 200 || s > 299) return std::unexpected(SyncFout::met_status(static_cast<std::uint16_t>(s > 65535 ? 65535 : s)));
    auto w = kern::json_lees(a->lichaam);
    if (!w) return std::unexpected(SyncFout::verbinding());
    return std::move(*w);
}

// net and lichaam are held by reference and the coroutine starts only when awaited, so both must
// live until it ends; pad and token live in its frame.
asio::awaitable<SyncUitslag> sync_verzoek(Net& net, std::string pad, const Json& lichaam,
                                          std::optional<std::string> token) {
    if (!net.adres) co_return std::unexpected(SyncFout::verbinding());
    auto a = co_await net.client.post(*net.adres, std::move(pad), kern::json_schrijf(lichaam), std::move(token));
    co_return deel_in(a);
}

std::optional<NieuweKoppeling> lees_nieuwe_koppeling(const Json& w) {
    NieuweKoppeling k;
    if (w.is_lijst()) {
        const auto& l = w.als_lijst();
        if (l.size() < 3 || l.size() > 4) return std::nullopt;
        for (const auto& e : l)
            if (!e.is_tekst()) return std::nullopt;
        k.vuur = l[0].als_tekst();
        k.apparaat = l[1].als_tekst();
        k.token = l[2].als_tekst();
        if (l.size() == 4) k.door = l[3].als_tekst();
        return k;
    }
    if (!w.is_object()) return std::nullopt;
    // Separate flags tell a missing key from an empty text: "token":"" counts as present. A second
    // "token" finds its flag set and fails; an unknown key leaves goed true and is skipped.
    bool vuur = false, apparaat = false, token = false, door = false;
    for (const auto& [sleutel, waarde] : w.als_object()) {
        auto neem = [&](bool& gezien, std::string& doel) {
            if (gezien || !waarde.is_tekst()) return false;
            gezien = true;
            doel = waarde.als_tekst();
            return true;
        };
        bool goed = true;
        if (sleutel == "vuur") goed = neem(vuur, k.vuur);
        else if (sleutel == "apparaat") goed = neem(apparaat, k.apparaat);
        else if (sleutel == "token") goed = neem(token, k.token);
        else if (sleutel == "door") goed = neem(door, k.door);
        if (!goed) return std::nullopt;
    }
    if (!vuur || !apparaat || !token) return std::nullopt;
    return k;
}

std::optional<kern::Koppeling> lees_koppeling(Net& net) {
    return net.gedeeld.lees([](const toestand::Toestand& t) { return t.boek.koppeling; });
}

std::string lees_apparaatnaam(Net& net) {
    return net.gedeeld.lees([](const toestand::Toestand& t) { return t.voorkeuren.apparaatNaam; });
}

// Builds the new ledger from scratch, carrying over only inheems; the rest of the old one, its
// queue included, is replaced. Gemaakt queues whatever local history there is, Aangesloten does so
// only when inheems is set; otherwise the queue starts empty.
void neem_koppeling_over(toestand::Toestand& t, NieuweKoppeling k, KoppelModus modus) {
    kern::Boek nieuw;
    nieuw.inheems = t.boek.inheems;
    if (modus == KoppelModus::Gemaakt || (modus == KoppelModus::Aangesloten && nieuw.inheems)) {
        // This computer's history goes to the group as facts, once.
        const kern::Staat& s = t.werkstaat.staat;
        // With apparaat "a1", a tegoed of 600 and 4 rounds this queues id "b:a1" with tg 600 and
        // tt 4; each non-empty day follows as "b:a1:" plus its dag. Totals that are both zero
        // queue nothing.
        if (s.tegoedSeconds != 0 || s.totalRounds != 0) {
            kern::Feit f;
            f.id = "b:" + k.apparaat;
            f.tg = s.tegoedSeconds;
            f.tt = s.totalRounds;
            nieuw.wachtrij.push_back(std::move(f));
        }
        for (const auto& [dag, st] : s.stats) {
            if (kern::dag_som_leeg(st)) continue;
            kern::Feit f;
            f.id = "b:" + k.apparaat + ":" + dag;
            f.dag = dag;
            f.som = st;
            nieuw.wachtrij.push_back(std::move(f));
        }
        nieuw.eersteSyncGedaan = true;
    }
    // The moves from k come last, since the ids above read k.apparaat.
    nieuw.koppeling = kern::Koppeling{std::move(k.vuur), std::move(k.apparaat), std::move(k.token)};
    t.boek = std::move(nieuw);
    t.verzoek.reset();
    t.syncStand = toestand::SyncStand::NogNiet;
    t.liveVerbonden = false;
}

void maak_ontkoppeld(toestand::Toestand& t) {
    kern::leeg_boek(t.boek);
    t.liveVerbonden = false;
    t.syncStand = toestand::SyncStand::NogNiet;
}

void bewaar_koppeling(Net& net, NieuweKoppeling k, KoppelModus modus) {
    net.gedeeld.verander([&](toestand::Toestand& t, kern::Moment) { neem_koppeling_over(t, std::move(k), modus); });
    deel_token(net);
}

void verbreek_koppeling(Net& net, const std::string& token, const std::string& tekst) {
    bool weg = net.gedeeld.verander([&](toestand::Toestand& t, kern::Moment) {
        // Compared inside the change, so a late refusal of an old token cannot drop a link stored
        // in the meantime. False also skips the message and deel_token.
        if (!t.boek.koppeling || !zelfde_geheim(t.boek.koppeling->token, token)) return false;
        maak_ontkoppeld(t);
        t.werkstaat.gevolgen.emplace_back(kern::Bericht{tekst, kern::BerichtStijl::Waarschuwing});
        return true;
    });
    if (weg) deel_token(net);
}

// wek_sync runs even when zet finds the token unchanged, so a repeated call still gives a wake.
void deel_token(Net& net) {
    auto k = lees_koppeling(net);
    net.tokenKanaal.zet(k ? std::optional<std::string>(k->token) : std::nullopt);
    wek_sync(net);
}

void wek_sync(Net& net) { net.wek.geef(); }

// Doubles from 1000 ms and is capped from n = 6, which also keeps the shift small. For n = 2
// basis_ms is 4000: toeval 0 gives 3000, 5000 gives 4000 and 9999 gives 4999, as the division
// rounds down.
Duur wachttijd(std::uint32_t n, std::uint64_t toeval) {
    std::int64_t basis_ms = n >= 6 ? 60'000 : (std::int64_t{1000} << n);
    auto x = static_cast<std::int64_t>(toeval % 10000);
    // basis × (0.75 + 0.5 × x / 10000)
    return Duur(basis_ms * 3 / 4 + basis_ms * x / 20000);
}

Duur wachttijd(std::uint32_t n) {
    std::uint64_t r = 0;
    randombytes_buf(&r, sizeof r);
    return wachttijd(n, r);
}

asio::awaitable<void> slaap(const Net& net, Duur d) {
    if (net.slaper) {
        co_await net.slaper(d);
        co_return;
    }
    asio::steady_timer t(co_await asio::this_coro::executor, d);
    boost::system::error_code ec;
    co_await t.async_wait(asio::redirect_error(asio::use_awaitable, ec));
}

bool zelfde_geheim(std::string_view a, std::string_view b) {
    // sodium_memcmp takes a single length, so the sizes are matched first; two empty texts count
    // as equal.
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The first Net stays: a later call drops its own argument and gets the stored one back, so
// callers must go on with the result.
std::shared_ptr<Net> SyncCel::zet(std::shared_ptr<Net> net) {
    std::lock_guard s(slot_);
    if (!net_) net_ = std::move(net);
    return net_;
}

std::shared_ptr<Net> SyncCel::net() const {
    std::lock_guard s(slot_);
    return net_;
}

void SyncCel::wek() {
    // With no Net set yet the wake is dropped, not kept for later.
    if (auto n = net()) wek_sync(*n);
}

}  // namespace zindra::app::sync
