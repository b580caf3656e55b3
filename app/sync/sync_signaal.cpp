/*
 * Keeps a stored wake and a versioned value under a mutex and uses one-shot channels purely to
 * tell waiters to look again. Each pass of a wait checks the state and registers a fresh channel
 * under the same lock, so no change can slip in between; it then suspends with the lock released
 * and checks again after waking.
 */
#include "app/sync/sync_signaal.hpp"

// GCC 12 misreads the coroutine frame's sized delete as a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace zindra::app::sync {

namespace asio = boost::asio;

void Wek::geef() {
    std::lock_guard s(slot_);
    bewaard_ = true;
    if (wachter_) wachter_->try_send(boost::system::error_code{});
}

asio::awaitable<void> Wek::wacht() {
    for (;;) {
        std::shared_ptr<Seinkanaal> sein;
        {
            std::lock_guard s(slot_);
            if (bewaard_) {
                bewaard_ = false;
                wachter_.reset();
                co_return;
            }
            // The one buffered place keeps a signal sent after the lock is released but before
            // async_receive starts; without it that try_send would find no receiver and the wait
            // would hang.
            sein = std::make_shared<Seinkanaal>(uitvoerder_, 1);
            wachter_ = sein;
        }
        boost::system::error_code ec;
        co_await sein->async_receive(asio::redirect_error(asio::use_awaitable, ec));
    }
}

bool TokenKanaal::zet(std::optional<std::string> waarde) {
    std::lock_guard s(slot_);
    if (waarde == waarde_) return false;
    waarde_ = std::move(waarde);
    ++versie_;
    for (auto& w : wachters_) w->try_send(boost::system::error_code{});
    wachters_.clear();
    return true;
}

std::optional<std::string> TokenKanaal::waarde() const {
    std::lock_guard s(slot_);
    return waarde_;
}

std::uint64_t TokenKanaal::versie() const {
    std::lock_guard s(slot_);
    return versie_;
}

TokenKanaal::Ontvanger TokenKanaal::abonneer() {
    Ontvanger o(*this);
    o.gezien_ = versie();
    return o;
}

void TokenKanaal::sluit() {
    std::lock_guard s(slot_);
    gesloten_ = true;
    for (auto& w : wachters_) w->try_send(boost::system::error_code{});
    wachters_.clear();
}

std::optional<std::string> TokenKanaal::Ontvanger::lees() {
    std::lock_guard s(bron_->slot_);
    gezien_ = bron_->versie_;
    return bron_->waarde_;
}

asio::awaitable<bool> TokenKanaal::Ontvanger::wacht_op_wijziging() {
    for (;;) {
        std::shared_ptr<Seinkanaal> sein;
        {
            std::lock_guard s(bron_->slot_);
            // The version is compared before gesloten_, so a change made before sluit still gives
            // true. Until lees moves gezien_ on, further calls give true at once.
            if (bron_->versie_ != gezien_) co_return true;
            if (bron_->gesloten_) co_return false;
            sein = std::make_shared<Seinkanaal>(bron_->uitvoerder_, 1);
            bron_->wachters_.push_back(sein);
        }
        boost::system::error_code ec;
        co_await sein->async_receive(asio::redirect_error(asio::use_awaitable, ec));
    }
}

}  // namespace zindra::app::sync
