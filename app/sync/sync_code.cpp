/*
 * Carries the joining by code from both ends. On the asking end vraag_code gets a code, stores it
 * in the state and spawns wacht_op_goedkeuring, which polls until there is a link, an expiry or a
 * newer request. On the approving end bekijk_code shows who asks and keur_code admits them. A new
 * code and a cancel both raise verzoekTeller, and a poll that no longer finds its own number there
 * stops. A link that arrives too late to keep is handed back through stap_uit.
 */
#include "app/sync/sync_code.hpp"

// GCC 12 misreads the coroutine frame's sized delete as a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>

#include "app/toestand/klok.hpp"
#include "app/basis/log.hpp"
#include "kern/kalender.hpp"

namespace zindra::app::sync {

namespace asio = boost::asio;
using kern::Json;

namespace {

// Null when `w` is no object, the key is missing or its value is not text, so callers need one
// check for all three. The pointer looks into `w` and must not outlive it.
const std::string* tekst_lid(const Json& w, std::string_view k) {
    const Json* l = w.is_object() ? w.zoek(k) : nullptr;
    return l && l->is_tekst() ? &l->als_tekst() : nullptr;
}

// {"naam", "platform"}, both texts; other keys are left out.
std::optional<Json> lees_aanvrager(const Json& w) {
    const std::string* naam = tekst_lid(w, "naam");
    const std::string* platform = tekst_lid(w, "platform");
    if (!naam || !platform) return std::nullopt;
    auto o = Json::object();
    o.voeg_toe("naam", *naam);
    o.voeg_toe("platform", *platform);
    return o;
}

// The asking side proves itself with `geheim`; the approving side knows only the code and leaves
// it out.
Json code_vraag(const std::string& code, const std::string* geheim = nullptr) {
    auto o = Json::object();
    o.voeg_toe("code", code);
    if (geheim) o.voeg_toe("geheim", *geheim);
    return o;
}

// An expired request goes, unless a newer one (another code) replaced it.
void verwijder_als_zelfde(Net& net, const std::string& code) {
    net.gedeeld.verander([&](toestand::Toestand& t, kern::Moment) {
        if (t.verzoek && t.verzoek->code == code) {
            t.verzoek.reset();
            t.werkstaat.gevolgen.emplace_back(
                kern::Bericht{"De code is verlopen. Vraag een nieuwe aan.", kern::BerichtStijl::Info});
        }
    });
}

}  // namespace

// Typed separators and spaces disappear: "ab-12 c" becomes "AB12C". The ranges are spelled out so
// that the locale plays no part, and each byte of a non-ASCII character is dropped.
std::string normaliseer_code(std::string_view code) {
    std::string uit;
    for (char c : code) {
        if (c >= 'a' && c <= 'z') uit += static_cast<char>(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) uit += c;
    }
    return uit;
}

// All three members must be present with the right type, or there is no answer at all. `verloopt`
// is later compared directly with klok_nu, so it has to be in the same unit.
std::optional<toestand::Antwoord> lees_antwoord(const Json& w) {
    const std::string* code = tekst_lid(w, "code");
    const std::string* geheim = tekst_lid(w, "geheim");
    const Json* verloopt = w.is_object() ? w.zoek("verloopt") : nullptr;
    if (!code || !geheim || !verloopt || !verloopt->is_int()) return std::nullopt;
    return toestand::Antwoord{*code, *geheim, verloopt->als_int()};
}

asio::awaitable<SyncWeigering> vraag_code(std::shared_ptr<Net> net) {
    basis::AppContext& ctx = net->gedeeld.context();
    // Both refusals are settled here, before anything is sent to the service.
    auto weigering = net->gedeeld.lees([&](const toestand::Toestand& t) -> SyncWeigering {
        if (t.boek.koppeling) return std::string("Deze computer zit al in een vuur.");
        if (kern::kluis_is_dicht(t.werkstaat.staat, toestand::klok_nu(ctx), t.werkstaat.tijdzone))
            return std::string("De kluis is dicht. Aansluiten bij een ander vuur kan tijdens een openingstijd.");
        return std::nullopt;
    });
    if (weigering) co_return weigering;
    auto vraag = Json::object();
    vraag.voeg_toe("naam", lees_apparaatnaam(*net));
    vraag.voeg_toe("platform", std::string(sync_platform));
    vraag.voeg_toe("appVersie", net->versie());
    auto uit = co_await sync_verzoek(*net, "/v1/verzoek", vraag);
    if (!uit) co_return fout_tekst(uit.error());
    auto antwoord = lees_antwoord(*uit);
    if (!antwoord) co_return fout_tekst(SyncFout::verbinding());
    // fetch_add gives the old value, hence the + 1: a counter at 4 becomes 5 and `g` is 5. It is
    // raised only once a usable answer is in, so a failed request leaves an earlier poll running.
    std::uint64_t g = net->verzoekTeller.fetch_add(1) + 1;
    net->gedeeld.verander([&](toestand::Toestand& t, kern::Moment) { t.verzoek = *antwoord; });
    asio::co_spawn(asio::make_strand(net->uitvoerder), wacht_op_goedkeuring(net, *antwoord, g), asio::detached);
    co_return std::nullopt;
}

asio::awaitable<void> wacht_op_goedkeuring(std::shared_ptr<Net> net, toestand::Antwoord verzoek, std::uint64_t g) {
    basis::AppContext& ctx = net->gedeeld.context();
    for (;;) {
        // Sleeping at the top means every `continue` below also waits, so a failing service is not
        // asked in a tight loop.
        co_await slaap(*net, net->tijden.poll);
        if (net->verzoekTeller.load() != g) co_return;
        // Preset to 404 so that expiry by this computer's own clock takes the same way out as a
        // 404 from the service, without a call. With `verloopt` at 1000, the service is still
        // asked at 1000 and no longer at 1001.
        SyncUitslag uit = std::unexpected(SyncFout::met_status(404));
        if (toestand::klok_nu(ctx) <= verzoek.verloopt)
            uit = co_await sync_verzoek(*net, "/v1/verzoek/haal", code_vraag(verzoek.code, &verzoek.geheim));
        if (!uit && uit.error() == SyncFout::met_status(404)) {
            verwijder_als_zelfde(*net, verzoek.code);
            co_return;
        }
        // Other errors, such as a lost connection, do not end the wait; the expiry time bounds it.
        if (!uit) continue;
        const std::string* status = tekst_lid(*uit, "status");
        const std::string* vuur = tekst_lid(*uit, "vuur");
        const std::string* apparaat = tekst_lid(*uit, "apparaat");
        const std::string* token = tekst_lid(*uit, "token");
        // An answer that is not "klaar", or lacks a part of the link, counts as not yet approved.
        // `door` is optional and only changes the message.
        if (!status || *status != "klaar" || !vuur || !apparaat || !token) continue;
        const std::string* door = tekst_lid(*uit, "door");
        NieuweKoppeling link{*vuur, *apparaat, *token, door ? *door : std::string()};

        // Checked a second time because a cancel or a new request can come in while the call above
        // is pending. By then the service has already admitted this computer, so just stopping
        // would leave a device behind in the group.
        if (net->verzoekTeller.load() != g) {
            co_await stap_uit(net, std::move(link));
            co_return;
        }
        // vraag_code checked the vault when the code was requested, but it can have closed during
        // the wait. The link is then given up as well, and the user is told why.
        if (toestand::annuleer_verzoek_bij_kluis(net->gedeeld)) {
            co_await stap_uit(net, std::move(link));
            net->gedeeld.verander([](toestand::Toestand& t, kern::Moment) {
                t.werkstaat.gevolgen.emplace_back(kern::Bericht{
                    "De kluis is intussen dicht. Aansluiten bij een ander vuur kan tijdens een openingstijd.",
                    kern::BerichtStijl::Waarschuwing});
            });
            co_return;
        }
        // The message is composed before bewaar_koppeling, which takes `link` by move. A name of
        // nothing but whitespace gets the text without a name.
        std::string naam(trim_witruimte(link.door));
        std::string tekst = naam.empty() ? std::string("Aangesloten. Je vlam brandt nu op al je apparaten.")
                                         : basis::vul("Aangesloten bij {}. Je vlam brandt nu op al je apparaten.", naam);
        bewaar_koppeling(*net, std::move(link), KoppelModus::Aangesloten);
        net->gedeeld.verander([&](toestand::Toestand& t, kern::Moment) {
            t.werkstaat.gevolgen.emplace_back(kern::Bericht{tekst, kern::BerichtStijl::Succes});
        });
        co_return;
    }
}

void annuleer_code(std::shared_ptr<Net> net) {
    net->verzoekTeller.fetch_add(1);
    // The exchange takes the request out and hands it over in one change, so a second cancel finds
    // nothing and sends nothing.
    auto weg = net->gedeeld.verander([](toestand::Toestand& t, kern::Moment) { return std::exchange(t.verzoek, std::nullopt); });
    if (weg) asio::co_spawn(asio::make_strand(net->uitvoerder), trek_verzoek_in(net, weg->code, weg->geheim), asio::detached);
}

// The result is ignored: the request is already out of the local state, so neither outcome changes
// anything here.
asio::awaitable<void> trek_verzoek_in(std::shared_ptr<Net> net, std::string code, std::string geheim) {
    (void)co_await sync_verzoek(*net, "/v1/verzoek/annuleer", code_vraag(code, &geheim));
}

// Uses the token from `link` itself, since this link was never stored. A failure is only logged.
asio::awaitable<void> stap_uit(std::shared_ptr<Net> net, NieuweKoppeling link) {
    auto vraag = Json::object();
    vraag.voeg_toe("apparaat", link.apparaat);
    auto uit = co_await sync_verzoek(*net, "/v1/apparaat/weg", vraag, link.token);
    if (!uit) basis::log_waarschuwing(sync_doel, "uitstappen na een ingetrokken koppeling lukte niet: {}", fout_debug(uit.error()));
}

asio::awaitable<std::expected<Json, std::string>> bekijk_code(std::shared_ptr<Net> net, std::string code) {
    auto uit = co_await sync_verzoek(*net, "/v1/verzoek/bekijk", code_vraag(normaliseer_code(code)));
    if (!uit) co_return std::unexpected(fout_tekst(uit.error()));
    auto aanvrager = lees_aanvrager(*uit);
    if (!aanvrager) co_return std::unexpected(fout_tekst(SyncFout::verbinding()));
    co_return std::move(*aanvrager);
}

asio::awaitable<std::expected<std::string, std::string>> keur_code(std::shared_ptr<Net> net, std::string code) {
    // May create the group, which is why the link is read only afterwards, for its token.
    if (auto w = co_await zorg_voor_vuur(net)) co_return std::unexpected(std::move(*w));
    auto k = lees_koppeling(*net);
    if (!k) co_return std::unexpected(std::string("Er is geen vuur om bij aan te sluiten."));
    auto uit = co_await sync_verzoek(*net, "/v1/verzoek/keur", code_vraag(normaliseer_code(code)), k->token);
    if (!uit) co_return std::unexpected(fout_tekst(uit.error()));
    // Here the asking device sits under "apparaat"; in the answer to bekijk_code it is the top
    // level.
    const Json* apparaat = uit->is_object() ? uit->zoek("apparaat") : nullptr;
    auto aanvrager = apparaat ? lees_aanvrager(*apparaat) : std::nullopt;
    if (!aanvrager) co_return std::unexpected(fout_tekst(SyncFout::verbinding()));
    wek_sync(*net);
    // No null check needed: lees_aanvrager put "naam" in this object itself, as text.
    co_return aanvrager->zoek("naam")->als_tekst();
}

}  // namespace zindra::app::sync
