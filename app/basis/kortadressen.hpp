// Short addresses for the lock page. Where a desktop can only type an
// address into a browser key by key, every character is a key event through
// the accessibility bus, and the lock page's signed address runs to hundreds
// of characters: the guard keeps that address here under a short random key,
// types "/k/<key>", and the lock-page server forwards the tab to the address.
// Thread-safe: the guard writes, the server's threads read.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zindra::app::basis {

class Kortadressen {
public:
    static constexpr std::size_t sleutel_lengte = 8;
    // The most addresses kept; the oldest makes way.
    static constexpr std::size_t max_aantal = 64;
    // The path under which the lock-page server forwards a key.
    static constexpr std::string_view pad = "/k/";

    // The key under which `adres` is kept (the same key for an address kept
    // already).
    std::string bewaar(std::string adres);
    std::optional<std::string> zoek(std::string_view sleutel) const;

private:
    mutable std::mutex slot_;
    std::deque<std::pair<std::string, std::string>> rij_;  // key, address; newest last
};

}  // namespace zindra::app::basis
