// Reading a command's arguments by key. Every error is already the whole
// rejection text the interface receives, so a body can pass it on as is.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "kern/json.hpp"

namespace zindra::app::opdrachten {

// "invalid args `{key}` for command `{command}`: {description}"
std::string ongeldige_args(std::string_view sleutel, std::string_view opdracht, std::string_view beschrijving);

// A value of the wrong kind, described without quoting it.
std::string verkeerde_soort(const kern::Json& waarde, std::string_view verwacht);

// Far beyond any real id, name, site or path, and any real list of them: what
// an argument carries ends up in the data file, which every command rewrites.
inline constexpr std::size_t max_arg_tekst = 4096;
inline constexpr std::size_t max_arg_lijst = 10'000;

class Argumenten {
public:
    Argumenten(std::string_view opdracht, const kern::Json& args) : opdracht_(opdracht), args_(args) {}

    // The value under a key, or the missing-key rejection. Arguments that are
    // not an object count as missing every key.
    std::expected<const kern::Json*, std::string> waarde(std::string_view sleutel) const;

    // At most max_arg_tekst bytes.
    std::expected<std::string, std::string> tekst(std::string_view sleutel) const;
    // A text of any length, for what is never stored.
    std::expected<std::string, std::string> regel(std::string_view sleutel) const;
    std::expected<bool, std::string> waarheid(std::string_view sleutel) const;
    // A JSON integer in the signed 64-bit range; 5.0 and 1e2 are refused.
    std::expected<std::int64_t, std::string> heel_getal(std::string_view sleutel) const;
    std::expected<std::vector<std::string>, std::string> teksten(std::string_view sleutel) const;

    // Reads with a reader of its own that gives the value or a description.
    template <class Lezer>
    auto met(std::string_view sleutel, Lezer lezer) const
        -> std::expected<typename decltype(lezer(std::declval<const kern::Json&>()))::value_type, std::string> {
        auto w = waarde(sleutel);
        if (!w) return std::unexpected(std::move(w.error()));
        auto r = lezer(**w);
        if (!r) return std::unexpected(ongeldige_args(sleutel, opdracht_, r.error()));
        return std::move(*r);
    }

    std::string_view opdracht() const { return opdracht_; }

private:
    std::string_view opdracht_;
    const kern::Json& args_;
};

}  // namespace zindra::app::opdrachten
