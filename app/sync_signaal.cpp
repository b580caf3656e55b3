/*
 * Signals through channels that last: each receiver owns one with a single place, and TokenKanaal
 * keeps weak pointers to them. zet stores the value before it signals; changes that come before a
 * receiver waits fold into one signal, as try_send on a full channel adds nothing.
 */
#include "app/sync_signaal.hpp"

// GCC 12 misreads the coroutine frame's sized delete as a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace zindra::app {

namespace asio = boost::asio;

asio::awaitable<void> Wek::wacht() {
    boost::system::error_code ec;
    co_await kanaal_.async_receive(asio::redirect_error(asio::use_awaitable, ec));
}

bool TokenKanaal::zet(std::optional<std::string> waarde) {
    std::lock_guard s(slot_);
    if (waarde == waarde_) return false;
    waarde_ = std::move(waarde);
    ++versie_;
    // Receivers that are gone are dropped here, so the list does not keep growing.
    std::erase_if(ontvangers_, [](const std::weak_ptr<Seinkanaal>& w) { return w.expired(); });
    for (auto& w : ontvangers_)
        if (auto k = w.lock()) k->try_send(boost::system::error_code{});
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
    auto sein = std::make_shared<Seinkanaal>(uitvoerder_, 1);
    std::lock_guard s(slot_);
    // A receiver made after sluit gets a closed channel, so its wait gives false instead of
    // hanging.
    if (gesloten_) sein->close();
    ontvangers_.push_back(sein);
    return Ontvanger(*this, std::move(sein));
}

void TokenKanaal::sluit() {
    std::lock_guard s(slot_);
    gesloten_ = true;
    for (auto& w : ontvangers_)
        if (auto k = w.lock()) k->close();
}

std::optional<std::string> TokenKanaal::Ontvanger::lees() {
    // A change signalled before this read is seen now; drop its signal.
    sein_->try_receive([](boost::system::error_code) {});
    // The signal is dropped before the value is read: a change in between leaves a spare wake,
    // while the reverse order could lose one.
    return bron_->waarde();
}

asio::awaitable<bool> TokenKanaal::Ontvanger::wacht_op_wijziging() {
    boost::system::error_code ec;
    co_await sein_->async_receive(asio::redirect_error(asio::use_awaitable, ec));
    co_return !ec;
}

}  // namespace zindra::app
