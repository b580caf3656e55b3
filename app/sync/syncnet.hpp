// The sync client's shared state `Net` and what every part of the sync builds
// on: one request to the service, its failure and the user's text for it,
// the link this computer holds (stored, dropped, published) and the backoff.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/toestand/gedeeld.hpp"
#include "app/sync/sync_http.hpp"
#include "app/sync/sync_signaal.hpp"
#include "app/basis/eigen_platform.hpp"
#include "kern/boek.hpp"
#include "kern/json.hpp"

namespace zindra::app::sync {

inline constexpr std::string_view sync_doel = "zindra_lib::syncnet";
inline constexpr std::string_view sync_platform = basis::eigen_platform;
// The service of the project; ZINDRA_SYNC_ADRES may replace it (tests).
inline constexpr std::string_view ingebouwde_sync_basis = "https://sync.zindra.nl";

using Duur = std::chrono::milliseconds;

// Every wait of the sync client, so tests can shorten them.
struct SyncTijden {
    Duur bezinken{150};        // after a wake, before the round
    Duur rust{45'000};         // the ordinary wait
    Duur rustLive{300'000};    // the ordinary wait while the live channel is up
    Duur pauze{5'000};         // after five follow-up rounds
    Duur herstart{10'000};     // a supervisor's wait before restarting a task
    Duur poll{2'000};          // between two polls of a join request
    Duur verbind{8'000};       // connecting, per request
    Duur verzoek{20'000};      // a whole request
    Duur liveVerbind{12'000};  // connecting the live channel
    Duur ping{30'000};         // between two pings on the live channel
    Duur pong{10'000};         // the longest wait for a pong
};

// Sleeps of the backoff, the supervisors, the join poll and the pauses go
// through this, so a test can run them in virtual time.
using Slaper = std::function<boost::asio::awaitable<void>(Duur)>;

struct NetOpties {
    std::string basis{ingebouwde_sync_basis};
    SyncTijden tijden;
    Slaper slaper;               // empty: real timers
    std::string extraVertrouwd;  // PEM of a certificate to trust as well (tests)
    Opzoeker* opzoeker = nullptr;  // none: the process's own (tests give one that hangs)
};

class Net {
public:
    Net(toestand::Gedeeld gedeeld, boost::asio::any_io_executor uitvoerder, NetOpties opties = {});
    Net(const Net&) = delete;
    Net& operator=(const Net&) = delete;

    const std::string basis;  // without a trailing "/"
    const std::optional<DienstAdres> adres;  // none: every request fails as Verbinding
    const HttpClient client;
    TokenKanaal tokenKanaal;
    Wek wek;
    std::atomic<std::uint64_t> verzoekTeller{0};
    std::atomic<std::uint16_t> laatsteFout{0};

    toestand::Gedeeld gedeeld;
    const boost::asio::any_io_executor uitvoerder;
    const SyncTijden tijden;
    const Slaper slaper;

    std::string versie() const;
};

// The base address at start-up: ZINDRA_SYNC_ADRES when it is acceptable, else
// the built-in one.
std::string sync_basis_uit_omgeving();

struct SyncFout {
    enum class Soort : std::uint8_t { Verbinding, Status };
    Soort soort = Soort::Verbinding;
    std::uint16_t status = 0;
    static SyncFout verbinding() { return {}; }
    static SyncFout met_status(std::uint16_t s) { return {Soort::Status, s}; }
    bool operator==(const SyncFout&) const = default;
};

using SyncUitslag = std::expected<kern::Json, SyncFout>;

std::string fout_tekst(const SyncFout& f);
// "Verbinding" or "Status(409)".
std::string fout_debug(const SyncFout& f);

// Sorts a transport outcome the way every request does: no answer, 5xx or a
// 2xx body that is not JSON is Verbinding; another non-2xx is Status.
SyncUitslag deel_in(const std::expected<HttpAntwoord, HttpMislukt>& antwoord);

// One POST of `lichaam` to basis + pad, with the token as bearer when given.
boost::asio::awaitable<SyncUitslag> sync_verzoek(Net& net, std::string pad, const kern::Json& lichaam,
                                                 std::optional<std::string> token = std::nullopt);

// The link the service hands out.
struct NieuweKoppeling {
    std::string vuur;
    std::string apparaat;
    std::string token;
    std::string door;
};

// An object {"vuur", "apparaat", "token", "door"?} or an array of three or
// four texts; a key given twice or a missing one makes it invalid.
std::optional<NieuweKoppeling> lees_nieuwe_koppeling(const kern::Json& w);

std::optional<kern::Koppeling> lees_koppeling(Net& net);
std::string lees_apparaatnaam(Net& net);

enum class KoppelModus : std::uint8_t { Gemaakt = 1, Aangesloten = 2 };
void bewaar_koppeling(Net& net, NieuweKoppeling k, KoppelModus modus);
// Drops the link only while its token is still `token`; then shows the text.
void verbreek_koppeling(Net& net, const std::string& token, const std::string& tekst);
void deel_token(Net& net);
void wek_sync(Net& net);

// The ledger around a new link (the change itself, for the road).
void neem_koppeling_over(toestand::Toestand& t, NieuweKoppeling k, KoppelModus modus);
// Unlinked after a wipe or a leave: empty ledger, live off, no round yet.
void maak_ontkoppeld(toestand::Toestand& t);

// 1, 2, 4, ... 32 s, then 60 s, each spread over 0.75 to 1.25 times.
Duur wachttijd(std::uint32_t n);
Duur wachttijd(std::uint32_t n, std::uint64_t toeval);

// A sleep through the Net's slaper, or a real timer.
boost::asio::awaitable<void> slaap(const Net& net, Duur d);

// Constant-time comparison of two secrets.
bool zelfde_geheim(std::string_view a, std::string_view b);

}  // namespace zindra::app::sync
