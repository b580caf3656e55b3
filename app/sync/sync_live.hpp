// The live channel, task "de live-verbinding": while linked, one WebSocket to
// the service, which says at once when the group has a newer version (the
// sync then runs now) and closes with 4001 or 4002 when this device was taken
// out or the group was wiped. Failures are silent; they only lengthen the
// wait before the next attempt.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "app/sync/syncnet.hpp"
#include "kern/json.hpp"

namespace zindra::app::sync {

struct SessieEinde {
    enum class Soort : std::uint8_t { Mislukt, Afgelopen, Verwijderd, Gewist };
    Soort soort = Soort::Mislukt;
    Duur duur{0};  // Afgelopen only: from established to the end
};

// The first "http" of the base address becomes "ws", then "/v1/live".
std::string live_adres(std::string_view basis);

// A text from the service that should wake the sync: {"t":"nieuw","versie":n}
// with an integer n above the version this device holds.
bool wekt_sync(std::string_view tekst, std::int64_t versie);

// One connection, from connecting to its end.
boost::asio::awaitable<SessieEinde> live_sessie(std::shared_ptr<Net> net, std::string token);

// The task's loop; returns only when the token channel is closed.
boost::asio::awaitable<void> live_lus(std::shared_ptr<Net> net);

inline constexpr Duur live_minimum{60'000};  // a shorter session counts as a failure

}  // namespace zindra::app::sync
