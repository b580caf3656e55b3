// The two signals of the sync client. `Wek` wakes the sync task and keeps one
// wake while nobody waits, so a wake is never lost and many count as one.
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

namespace zindra::app {

using Seinkanaal = boost::asio::experimental::concurrent_channel<void(boost::system::error_code)>;

class Wek {
public:
    explicit Wek(boost::asio::any_io_executor uitvoerder) : kanaal_(std::move(uitvoerder), 1) {}
    // Never blocks.
    void geef() { kanaal_.try_send(boost::system::error_code{}); }
    // Ends at once when a wake is stored, taking it.
    boost::asio::awaitable<void> wacht();

private:
    Seinkanaal kanaal_;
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
        Ontvanger(TokenKanaal& bron, std::shared_ptr<Seinkanaal> sein) : bron_(&bron), sein_(std::move(sein)) {}
        TokenKanaal* bron_;
        std::shared_ptr<Seinkanaal> sein_;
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
    std::vector<std::weak_ptr<Seinkanaal>> ontvangers_;
};

}  // namespace zindra::app
