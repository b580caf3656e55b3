// Where the commit and the command bodies find the sync client. The client is
// built after the state and the commit (it needs the shared state), so the
// commit gets this cell (as its sync waker) at once and the client is put in it at start-up.
#pragma once

#include <memory>
#include <mutex>

#include "app/toestand/buitenwereld.hpp"

namespace zindra::app::sync {

class Net;

class SyncCel final : public toestand::SyncWekker {
public:
    // The first client put in stays; a later one is dropped. Gives the one kept.
    std::shared_ptr<Net> zet(std::shared_ptr<Net> net);
    std::shared_ptr<Net> net() const;
    // Wakes the sync task; nothing while no client exists.
    void wek() override;

private:
    mutable std::mutex slot_;
    std::shared_ptr<Net> net_;
};

}  // namespace zindra::app::sync
