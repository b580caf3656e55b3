// Strict reading of the program's stored records out of a parsed JSON value:
// records as objects (any order, unknown keys skipped, a known key twice
// refused) or as arrays in declaration order, integers only when they are
// JSON integers in the signed 64-bit range. Errors name the kind of fault and
// the field, never a value from the text: data files hold secrets.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kern/json.hpp"

namespace zindra::kern {

using LeesFout = std::string;
template <class T>
using Lees = std::expected<T, LeesFout>;

// "null", "boolean", "integer", "floating point", "string", "sequence", "map".
const char* json_soort_naam(const Json& w);
LeesFout verkeerd_type(const Json& w, std::string_view verwacht);
LeesFout dubbel_veld(std::string_view naam);
LeesFout ontbrekend_veld(std::string_view naam);
LeesFout te_lang(std::size_t lengte, std::string_view record, std::size_t max);

Lees<std::int64_t> lees_int(const Json& w);
Lees<std::optional<std::int64_t>> lees_opt_int(const Json& w);
Lees<bool> lees_bool(const Json& w);
Lees<std::string> lees_tekst(const Json& w);
Lees<std::optional<std::string>> lees_opt_tekst(const Json& w);
Lees<std::vector<std::string>> lees_teksten(const Json& w);

// A word that never refuses: a string equal to one of the words, or an object
// with exactly that one key and the value null; anything else is the first word.
std::size_t lees_mild_woord(const Json& w, std::span<const std::string_view> woorden);

// Which members of a record were given, by declaration index.
using Gezien = std::uint32_t;

// Walks a record given as an object or as an array and calls zet(index, value)
// for each known member in document order; the first error wins.
template <class Zet>
Lees<Gezien> lees_record(const Json& w, std::string_view record, std::span<const std::string_view> velden,
                         Zet&& zet) {
    Gezien gezien = 0;
    if (w.is_object()) {
        for (const auto& [sleutel, waarde] : w.als_object()) {
            std::size_t i = 0;
            while (i < velden.size() && velden[i] != sleutel) ++i;
            if (i == velden.size()) continue;  // unknown: skipped unseen
            Gezien bit = Gezien{1} << i;
            if (gezien & bit) return std::unexpected(dubbel_veld(velden[i]));
            gezien |= bit;
            Lees<void> r = zet(i, waarde);
            if (!r) return std::unexpected(std::move(r.error()));
        }
        return gezien;
    }
    if (w.is_lijst()) {
        const auto& lijst = w.als_lijst();
        if (lijst.size() > velden.size())
            return std::unexpected(te_lang(lijst.size(), record, velden.size()));
        for (std::size_t i = 0; i < lijst.size(); ++i) {
            gezien |= Gezien{1} << i;
            Lees<void> r = zet(i, lijst[i]);
            if (!r) return std::unexpected(std::move(r.error()));
        }
        return gezien;
    }
    return std::unexpected(verkeerd_type(w, "struct " + std::string(record)));
}

// Every element of an array through lees.
template <class T, class F>
Lees<std::vector<T>> lees_lijst(const Json& w, F&& lees) {
    if (!w.is_lijst()) return std::unexpected(verkeerd_type(w, "a sequence"));
    std::vector<T> uit;
    uit.reserve(w.als_lijst().size());
    for (const auto& e : w.als_lijst()) {
        Lees<T> v = lees(e);
        if (!v) return std::unexpected(std::move(v.error()));
        uit.push_back(std::move(*v));
    }
    return uit;
}

// An object as an ordered map; a key given twice keeps the later value.
template <class T, class F>
Lees<std::map<std::string, T>> lees_kaart(const Json& w, F&& lees) {
    if (!w.is_object()) return std::unexpected(verkeerd_type(w, "a map"));
    std::map<std::string, T> uit;
    for (const auto& [sleutel, waarde] : w.als_object()) {
        Lees<T> v = lees(waarde);
        if (!v) return std::unexpected(std::move(v.error()));
        uit.insert_or_assign(sleutel, std::move(*v));
    }
    return uit;
}

// Stores a read value into a member, passing an error on.
template <class T, class U>
Lees<void> zet_in(Lees<T>&& v, U& doel) {
    if (!v) return std::unexpected(std::move(v.error()));
    doel = std::move(*v);
    return {};
}

}  // namespace zindra::kern
