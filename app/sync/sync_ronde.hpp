// The task "de sync": waits for a wake (or its rest), then sends what this
// computer has not yet handed to its group in one POST "/v1/sync", corrects
// the application clock against the service's time, merges the reply and
// tells the user what another device did to the shared flame.
#pragma once

#include <cstdint>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "app/sync/syncnet.hpp"
#include "kern/samenvoegen.hpp"
#include "kern/staat.hpp"

namespace zindra::app::sync {

enum class RondeUitkomst : std::uint8_t {
    Bij,                 // merged, nothing more to do
    Meer,                // merged with more to do
    KoppelingGewijzigd,  // the link changed while the request was under way
    NietGekoppeld,
    Verbroken,           // dropped after 401 or 410
    Mislukt,
};

// The body of POST "/v1/sync" for what `v` records.
kern::Json sync_vraag_json(const kern::Boek& boek, const kern::Verzonden& v, std::string_view versie);

// What another device did to the flame, as a merge saw it.
struct MergeBericht {
    enum class Soort : std::uint8_t { Ontstoken, Binnengehaald, Gedoofd };
    Soort soort;
    kern::Bericht bericht;
};

// What a merge tells the user: the first "sessie" another device wrote,
// compared before and after. None when there is nothing to tell.
std::optional<MergeBericht> merge_bericht(const std::vector<std::pair<std::string, std::string>>& gewijzigd,
                                          const kern::Boek& boek, const kern::Staat& oud, const kern::Staat& nieuw,
                                          const kern::Tijdzone& tz, kern::Moment nu);

// One round.
boost::asio::awaitable<RondeUitkomst> sync_ronde(Net& net);

// The loop; never ends by itself.
boost::asio::awaitable<void> sync_lus(std::shared_ptr<Net> net);

inline constexpr std::uint32_t max_vervolgrondes = 5;

}  // namespace zindra::app::sync
