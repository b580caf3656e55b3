// The supervisors of the sync client's two long tasks, "de sync" and "de
// live-verbinding": each runs its task, and when the task fails, logs it and
// starts it afresh ten seconds later, without limit. A task that returns is
// not restarted.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "app/sync/syncnet.hpp"

namespace zindra::app::basis {
class Looptijd;
}

namespace zindra::app::sync {

using SyncTaak = std::function<boost::asio::awaitable<void>(std::shared_ptr<Net>)>;

boost::asio::awaitable<void> bewaak(std::shared_ptr<Net> net, std::string naam, SyncTaak taak);
boost::asio::awaitable<void> bewaak_sync(std::shared_ptr<Net> net);
boost::asio::awaitable<void> bewaak_live(std::shared_ptr<Net> net);

class SyncCel;

// Builds the client for `gedeeld` on the runtime's workers and puts it in the
// cell the commit and the commands read.
std::shared_ptr<Net> maak_sync(toestand::Gedeeld& gedeeld, SyncCel& cel, basis::Looptijd& looptijd);

// Start-up: publishes the stored link's token, then starts both supervisors
// on the client's runtime. Nobody waits for them.
void start_sync(std::shared_ptr<Net> net);

}  // namespace zindra::app::sync
