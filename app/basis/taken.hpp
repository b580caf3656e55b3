// Background tasks that must not outlive what they use: each runs on a thread
// of its own, and stop() asks every one to end and waits for it. The owner
// calls stop() while everything the tasks touch still exists.
#pragma once

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

#include "app/basis/draad.hpp"

namespace zindra::app {

class Taken {
public:
    Taken() = default;
    ~Taken() { stop(); }
    Taken(const Taken&) = delete;
    Taken& operator=(const Taken&) = delete;

    // False (and nothing started) once stop() has begun.
    bool start(std::string naam, std::function<void(std::stop_token)> werk) {
        std::lock_guard slot(slot_);
        if (gestopt_) return false;
        ruim_op();
        auto klaar = std::make_shared<std::atomic<bool>>(false);
        lopend_.push_back({std::jthread([naam = std::move(naam), werk = std::move(werk), klaar](std::stop_token st) {
                               zet_draadnaam(naam);
                               werk(st);
                               klaar->store(true);
                           }),
                           klaar});
        return true;
    }

    void stop() {
        std::list<Lopend> weg;
        {
            std::lock_guard slot(slot_);
            gestopt_ = true;
            weg.swap(lopend_);
        }
        for (auto& l : weg) l.draad.request_stop();
        wekker_.notify_all();
        weg.clear();  // joins
    }

    // Waits as long as asked, or less when the tasks are stopped; true when
    // the whole time passed.
    bool slaap(std::stop_token st, std::chrono::milliseconds duur) {
        std::unique_lock slot(slot_);
        return !wekker_.wait_for(slot, st, duur, [] { return false; }) && !st.stop_requested();
    }

private:
    struct Lopend {
        std::jthread draad;
        std::shared_ptr<std::atomic<bool>> klaar;
    };

    // Ended tasks are joined at the next start, so many short ones leave nothing behind.
    void ruim_op() {
        for (auto i = lopend_.begin(); i != lopend_.end();)
            i = i->klaar->load() ? lopend_.erase(i) : std::next(i);
    }

    std::mutex slot_;
    std::condition_variable_any wekker_;
    std::list<Lopend> lopend_;
    bool gestopt_ = false;
};

}  // namespace zindra::app
