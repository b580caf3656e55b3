// Running a coroutine of the sync client on a strand of its own.
//
// A coroutine that races operations (`a || b`) or shares an object with a
// coroutine it spawned must run on one strand. The parallel group behind
// `a || b` runs each side as a coroutine of its own on the current executor;
// on a bare thread pool both sides may then finish on two threads at once.
// The side that finishes first cancels the other, and that cancellation
// walks into the handler the other side's last operation left installed (a
// channel receive leaves one behind when it completes), which points at an
// object the other thread may just have destroyed. Two coroutines sharing a
// WebSocket stream or a channel without a strand race as well.
#pragma once

#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace zindra::app::basis {

// Runs `taak` to its end on a new strand over `basis`: what it gives (or
// throws) comes back to the caller, and cancelling the caller's wait cancels
// `taak` through that strand. Public coroutines that race operations start
// with this, so they are sound on whatever executor their caller runs.
template <class T>
boost::asio::awaitable<T> op_eigen_streng(const boost::asio::any_io_executor& basis, boost::asio::awaitable<T> taak) {
    return boost::asio::co_spawn(boost::asio::make_strand(basis), std::move(taak), boost::asio::use_awaitable);
}

}  // namespace zindra::app::basis
