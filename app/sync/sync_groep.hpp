// Managing the group ("vuur") from this computer: make sure one exists, wipe
// it, leave it, remove another device, rename this one. Each sends one
// request and changes the local state on the change road; a failure comes
// back as the user's text.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "app/sync/syncnet.hpp"

namespace zindra::app::sync {

// None: done. Otherwise the refusal text.
using SyncWeigering = std::optional<std::string>;

boost::asio::awaitable<SyncWeigering> zorg_voor_vuur(std::shared_ptr<Net> net);
boost::asio::awaitable<SyncWeigering> wis_vuur(std::shared_ptr<Net> net);
// Never refuses: without the service this computer still leaves.
boost::asio::awaitable<void> verlaat_vuur(std::shared_ptr<Net> net);
boost::asio::awaitable<SyncWeigering> verwijder_apparaat(std::shared_ptr<Net> net, std::string apparaat);
boost::asio::awaitable<SyncWeigering> hernoem_apparaat(std::shared_ptr<Net> net, std::string naam);

// White space (Unicode's) off both ends.
std::string_view trim_witruimte(std::string_view s);
// Trimmed, then at most 40 characters (not bytes).
std::string schone_apparaatnaam(std::string_view naam);

inline constexpr std::size_t max_naam_tekens = 40;

}  // namespace zindra::app::sync
