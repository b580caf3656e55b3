// The two signals of the sync client. Both are safe to wait on in a race
// (`a || b`, run on one strand: see streng.hpp): an abandoned wait loses
// nothing. `Wek` wakes the sync task and keeps one wake while nobody waits,
// so a wake is never lost and many count as one.
// `TokenKanaal` holds the current link token; a receiver learns that it
// changed, not every value in between.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/system/error_code.hpp>

namespace zindra::app::sync {

using Seinkanaal = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

class Wek {
public:
    explicit Wek(boost::asio::any_io_executor uitvoerder) : uitvoerder_(std::move(uitvoerder)) {}
    // Never blocks.
    void geef();
    // Ends at once when a wake is stored, taking it. Safe to abandon (as the
    // losing side of a race): a wake given meanwhile stays stored.
    boost::asio::awaitable<void> wacht();

private:
    boost::asio::any_io_executor uitvoerder_;
    std::mutex slot_;
    bool bewaard_ = false;
    // One fresh signal per wait, so an abandoned wait can never swallow a
    // later wake.
    std::shared_ptr<Seinkanaal> wachter_;
};

class TokenKanaal {
public:
    class Ontvanger {
    public:
        // The current value; from now on it counts as seen.
        std::optional<std::string> lees();
        // Ends when the value changed since the last `lees`, or at once when
        // it already had. False when the channel is closed.
        boost::asio::awaitable<bool> wacht_op_wijziging();

    private:
        friend class TokenKanaal;
        explicit Ontvanger(TokenKanaal& bron) : bron_(&bron) {}
        TokenKanaal* bron_;
        std::uint64_t gezien_ = 0;
    };

    explicit TokenKanaal(boost::asio::any_io_executor uitvoerder) : uitvoerder_(std::move(uitvoerder)) {}

    // Replaces the value; receivers wake only when it differs. True when it did.
    bool zet(std::optional<std::string> waarde);
    std::optional<std::string> waarde() const;
    std::uint64_t versie() const;
    // The current value counts as seen by the new receiver.
    Ontvanger abonneer();
    // Ends every wait with false (the process ends).
    void sluit();

private:
    boost::asio::any_io_executor uitvoerder_;
    mutable std::mutex slot_;
    std::optional<std::string> waarde_;
    std::uint64_t versie_ = 0;
    bool gesloten_ = false;
    // The waits under way, each on a fresh one-shot signal.
    std::vector<std::shared_ptr<Seinkanaal>> wachters_;
};

}  // namespace zindra::app::sync
