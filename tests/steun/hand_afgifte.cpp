/*
 * Keeps handed-off work in a locked first-in, first-out queue that other threads may fill and that
 * runs on whichever thread calls voer_uit.
 */
#include "tests/steun/hand_afgifte.hpp"

#include "app/basis/log.hpp"

#include <exception>
#include <string>

namespace zindra::app {

void HandAfgifte::geef_af(std::function<void()> werk) {
    std::lock_guard s(slot_);
    rij_.push_back(std::move(werk));
}

void HandAfgifte::voer_uit() {
    for (;;) {
        std::function<void()> werk;
        {
            // The lock ends with this block, before the work runs: work may call geef_af itself,
            // which would deadlock on a mutex still held here.
            std::lock_guard s(slot_);
            if (rij_.empty()) return;
            werk = std::move(rij_.front());
            rij_.pop_front();
        }
        // As the program's hand-off threads do: one failure stops nothing else.
        try {
            werk();
        } catch (const std::exception& e) {
            basis::log_fout("zindra_lib::kern", "{}: afgegeven werk mislukt: {}", "afgifte", e.what());
        } catch (...) {
            basis::log_fout("zindra_lib::kern", "{}: afgegeven werk mislukt", "afgifte");
        }
    }
}

bool HandAfgifte::leeg() const {
    std::lock_guard s(slot_);
    return rij_.empty();
}

}  // namespace zindra::app
