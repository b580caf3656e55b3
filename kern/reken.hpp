// Saturating 64-bit arithmetic. Stored settings, sums from other devices and
// moments can hold any i64; overflow must never be undefined behaviour.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace zindra::kern {

inline constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();

constexpr std::int64_t plus_sat(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? i64_max : i64_min;
    return r;
}

constexpr std::int64_t min_sat(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? i64_max : i64_min;
    return r;
}

constexpr std::int64_t maal_sat(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) return ((a < 0) != (b < 0)) ? i64_min : i64_max;
    return r;
}

// Exact forms: none when the result does not fit.
constexpr std::optional<std::int64_t> plus_exact(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
    return r;
}

constexpr std::optional<std::int64_t> min_exact(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_sub_overflow(a, b, &r)) return std::nullopt;
    return r;
}

constexpr std::optional<std::int64_t> maal_exact(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
    return r;
}

// Division by a positive d, rounded down, up, or half away from zero. Exact
// where a cast through double would not be.
constexpr std::int64_t deel_omlaag(std::int64_t x, std::int64_t d) {
    std::int64_t q = x / d;
    return (x % d != 0 && x < 0) ? q - 1 : q;
}

constexpr std::int64_t deel_omhoog(std::int64_t x, std::int64_t d) {
    std::int64_t q = x / d;
    return (x % d != 0 && x > 0) ? q + 1 : q;
}

constexpr std::int64_t deel_afgerond(std::int64_t x, std::int64_t d) {
    std::int64_t q = x / d;
    std::int64_t rest = x % d < 0 ? -(x % d) : x % d;
    if (rest >= d - rest) q += x < 0 ? -1 : 1;  // rest * 2 >= d without overflow
    return q;
}

}  // namespace zindra::kern
