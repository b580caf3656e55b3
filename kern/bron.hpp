// Where the core gets the time and fresh random numbers when it must. The
// core itself reads no clock and no random device: the application hands it a
// source (app/bronnen.hpp), tests hand it a fixed one.
#pragma once

#include <cstdint>
#include <string>

namespace zindra::kern {

using Moment = std::int64_t;

class Bron {
public:
    virtual ~Bron() = default;
    // The raw system clock in whole ms since the Unix epoch.
    virtual Moment utc_nu_ms() = 0;
    // A fresh, unpredictable 64-bit number.
    virtual std::uint64_t toeval() = 0;
};

inline Moment utc_nu_ms(Bron& b) { return b.utc_nu_ms(); }
inline std::uint64_t toeval(Bron& b) { return b.toeval(); }
// 16 lower-case hexadecimal digits, zero-padded, of a fresh random number.
std::string nieuw_id(Bron& b);
// Lower-case hexadecimal without padding.
std::string hex(std::uint64_t x);

}  // namespace zindra::kern
