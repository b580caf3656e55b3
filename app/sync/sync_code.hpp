// Joining a group by code. The new computer asks the service for a code and
// polls every two seconds until a device of the group approves it, the code
// expires, or the user cancels or asks anew (`verzoekTeller` tells a poll it
// is no longer the current one). A device of the group looks the code up and
// approves it, making a group first when it has none.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "app/sync/sync_groep.hpp"
#include "app/sync/syncnet.hpp"
#include "app/toestand/toestand.hpp"

namespace zindra::app::sync {

// ASCII letters and digits only, upper case; no length is checked.
std::string normaliseer_code(std::string_view code);

std::optional<toestand::Antwoord> lees_antwoord(const kern::Json& w);

// Requesting side.
boost::asio::awaitable<SyncWeigering> vraag_code(std::shared_ptr<Net> net);
boost::asio::awaitable<void> wacht_op_goedkeuring(std::shared_ptr<Net> net, toestand::Antwoord verzoek, std::uint64_t generatie);
// The command "annuleer_code": the counter first, then the pending request out
// of the state; a removed one is withdrawn at the service in the background.
void annuleer_code(std::shared_ptr<Net> net);
boost::asio::awaitable<void> trek_verzoek_in(std::shared_ptr<Net> net, std::string code, std::string geheim);
// Leaves the group of a link this computer received but will not keep.
boost::asio::awaitable<void> stap_uit(std::shared_ptr<Net> net, NieuweKoppeling link);

// Approving side: {"naam", "platform"} of the asking device, and the admitted
// device's name.
boost::asio::awaitable<std::expected<kern::Json, std::string>> bekijk_code(std::shared_ptr<Net> net, std::string code);
boost::asio::awaitable<std::expected<std::string, std::string>> keur_code(std::shared_ptr<Net> net, std::string code);

}  // namespace zindra::app::sync
