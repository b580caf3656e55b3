/*
 * Callers append to rij_ under slot_ and loop() takes pieces from the front, releasing the lock
 * while each runs, so handed work may itself hand off more. The destructor sets stop_ and then
 * waits for the thread, which leaves only once the queue is empty.
 */
#include "app/basis/afgifte.hpp"

#include <exception>

#include "app/basis/log.hpp"

namespace zindra::app::basis {

namespace {

void voer_veilig_uit(const std::string& naam, const std::function<void()>& werk) {
    try {
        werk();
    } catch (const std::exception& e) {
        log_fout("zindra_lib::kern", "{}: afgegeven werk mislukt: {}", naam, e.what());
    } catch (...) {
        log_fout("zindra_lib::kern", "{}: afgegeven werk mislukt", naam);
    }
}

}  // namespace

AfgifteDraad::AfgifteDraad(std::string naam) : naam_(std::move(naam)), draad_(naam_, [this](std::stop_token) { loop(); }) {}

AfgifteDraad::~AfgifteDraad() {
    {
        std::lock_guard s(slot_);
        // Set under the lock, so the loop cannot miss it between testing its condition and going
        // to sleep.
        stop_ = true;
    }
    wakker_.notify_all();
    draad_.wacht();
}

void AfgifteDraad::geef_af(std::function<void()> werk) {
    {
        std::lock_guard s(slot_);
        rij_.push_back(std::move(werk));
    }
    wakker_.notify_one();
}

void AfgifteDraad::wacht_tot_leeg() {
    std::unique_lock s(slot_);
    leeg_.wait(s, [&] { return rij_.empty() && !bezig_; });
}

void AfgifteDraad::loop() {
    std::unique_lock s(slot_);
    for (;;) {
        wakker_.wait(s, [&] { return stop_ || !rij_.empty(); });
        if (rij_.empty()) return;  // stopping, and nothing left to run
        auto werk = std::move(rij_.front());
        rij_.pop_front();
        // From here the piece is in neither rij_ nor finished; without this flag wacht_tot_leeg
        // would return while it still runs.
        bezig_ = true;
        s.unlock();
        voer_veilig_uit(naam_, werk);
        s.lock();
        bezig_ = false;
        if (rij_.empty()) leeg_.notify_all();
    }
}

}  // namespace zindra::app::basis
