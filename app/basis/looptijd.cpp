/*
 * Two Asio thread pools stand behind one object: tasks are posted to either, their executors are
 * handed out, and both are joined before the object goes.
 */
#include "app/basis/looptijd.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

namespace zindra::app::basis {

struct Looptijd::Binnen {
    boost::asio::thread_pool werkers;
    boost::asio::thread_pool blokkerend;
    Binnen(std::size_t w, std::size_t b) : werkers(w), blokkerend(b) {}
};

// A count of 0 becomes 1, because a pool without threads would never run its tasks.
Looptijd::Looptijd(std::size_t werkers, std::size_t blokkerend)
    : binnen_(std::make_unique<Binnen>(werkers ? werkers : 1, blokkerend ? blokkerend : 1)) {}

Looptijd::~Looptijd() { wacht(); }

void Looptijd::start(std::function<void()> taak) { boost::asio::post(binnen_->werkers, std::move(taak)); }

void Looptijd::start_blokkerend(std::function<void()> taak) {
    boost::asio::post(binnen_->blokkerend, std::move(taak));
}

boost::asio::any_io_executor Looptijd::uitvoerder() { return binnen_->werkers.get_executor(); }
boost::asio::any_io_executor Looptijd::blokkerende_uitvoerder() { return binnen_->blokkerend.get_executor(); }

void Looptijd::wacht() {
    binnen_->werkers.join();
    binnen_->blokkerend.join();
}

void Looptijd::stop() {
    // Both pools are halted before either is joined; a task already running still finishes.
    binnen_->werkers.stop();
    binnen_->blokkerend.stop();
    wacht();
}

}  // namespace zindra::app::basis
