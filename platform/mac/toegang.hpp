// Reading another application's accessibility elements: one attribute, several
// in one request, and the rules for turning the values into texts and
// elements. The three failures the walks act on become a ToegangFout; every
// other failure means that there is no value.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mac/diensten.hpp"

namespace zindra::platform::mac {

struct ToegangFout {
    enum class Soort : std::uint8_t { Stil, Ongeldig, GeenToegang, Geweigerd };
    using enum Soort;
    Soort soort = Stil;
    std::int32_t code = 0;  // only for Geweigerd
    bool operator==(const ToegangFout&) const = default;
};
// "Stil", "Ongeldig", "GeenToegang", "Geweigerd(-25200)".
std::string beschrijf(const ToegangFout& f);

template <class T>
using Toegangs = std::expected<T, ToegangFout>;

// The error a status stands for, when it is one of the three the walks act on.
std::optional<ToegangFout> toegang_fout(std::int32_t status);

Toegangs<std::optional<Waarde>> kopieer_waarde(Toegang& t, Element e, std::string_view attribuut);
// The values in the order of the names; an unreadable one is a FoutWaarde.
Toegangs<std::optional<Waarde>> kopieer_waarden(Toegang& t, Element e, const std::vector<std::string_view>& attributen);

// A string's text, or a URL's absolute text; nothing for any other value.
std::optional<std::string> waarde_als_tekst(const Waarde& w);
// The entry of a list at `index`, borrowed from it.
const Waarde* waarde_op(const Waarde& w, std::size_t index);
const Waarde* waarde_op(const std::optional<Waarde>& w, std::size_t index);
std::optional<Element> element_op(const Waarde& lijst, std::size_t index);
// The elements of a list in their order; other entries are skipped.
std::vector<Element> elementen_van(const Waarde& w);

// An action or a setting: success, or the failure with its status.
Toegangs<void> druk_knop(Toegang& t, Element e);
Toegangs<void> zet_waarde(Toegang& t, Element e, std::string_view tekst);

}  // namespace zindra::platform::mac
