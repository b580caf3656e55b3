// Handing work off the state lock. The commit runs under the lock and must
// never wait on a window, the menu bar or a notification daemon; it hands such
// work to an Afgifte, which runs it later, in the order given.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "platform/draad.hpp"

namespace zindra::app::basis {

class Afgifte {
public:
    virtual ~Afgifte() = default;
    // Never blocks.
    virtual void geef_af(std::function<void()> werk) = 0;
};

// One thread that runs the handed work in order. An exception in one piece is
// logged and the next piece still runs. It holds its Draad itself, not as one
// of the shell's tasks: the commit hands work off until the services go, after
// those tasks have stopped.
class AfgifteDraad final : public Afgifte {
public:
    explicit AfgifteDraad(std::string naam);
    ~AfgifteDraad() override;  // runs what is queued, then ends the thread
    void geef_af(std::function<void()> werk) override;
    // Waits until everything handed off so far has run.
    void wacht_tot_leeg();

private:
    void loop();

    std::string naam_;
    std::mutex slot_;
    std::condition_variable wakker_;
    std::condition_variable leeg_;
    std::deque<std::function<void()>> rij_;
    bool bezig_ = false;
    bool stop_ = false;
    platform::Draad draad_;  // last: started once the rest exists
};

}  // namespace zindra::app::basis
