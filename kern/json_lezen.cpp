/*
 * Turns one JSON value into a C++ value or an error text, without converting between kinds. The
 * plain readers test the kind first and otherwise return a message from verkeerd_type, which names
 * the kind found and the kind wanted. The optional readers let null through, then rely on the
 * plain ones and pass their error on as it is. lees_mild_woord stands apart: it has no error path
 * at all.
 */
#include "kern/json_lezen.hpp"

namespace zindra::kern {


const char* json_soort_naam(const Json& w) {
    switch (w.soort()) {
        case Json::Soort::Null: return "null";
        case Json::Soort::Bool: return "boolean";
        case Json::Soort::Int:
        case Json::Soort::Uint: return "integer";
        case Json::Soort::Float: return "floating point";
        case Json::Soort::Tekst: return "string";
        case Json::Soort::Lijst: return "sequence";
        case Json::Soort::Object: return "map";
    }
    return "value";
}

LeesFout verkeerd_type(const Json& w, std::string_view verwacht) {
    return std::string("invalid type: ") + json_soort_naam(w) + ", expected " + std::string(verwacht);
}

LeesFout dubbel_veld(std::string_view naam) { return "duplicate field `" + std::string(naam) + "`"; }

LeesFout te_lang(std::size_t lengte, std::string_view record, std::size_t max) {
    return "invalid length " + std::to_string(lengte) + ", expected struct " + std::string(record) + " with at most " +
           std::to_string(max) + " elements";
}

LeesFout ontbrekend_veld(std::string_view naam) { return "missing field `" + std::string(naam) + "`"; }

Lees<std::int64_t> lees_int(const Json& w) {
    if (w.is_int()) return w.als_int();
    // Uint needs its own message: json_soort_naam calls it "integer" too, so verkeerd_type would
    // say "integer, expected i64" and hide that the range is the trouble.
    if (w.soort() == Json::Soort::Uint) return std::unexpected("invalid value: integer out of range, expected i64");
    return std::unexpected(verkeerd_type(w, "i64"));
}

Lees<std::optional<std::int64_t>> lees_opt_int(const Json& w) {
    // Null is a successful read without a value, which callers must keep apart from the error
    // case.
    if (w.is_null()) return std::optional<std::int64_t>{};
    auto v = lees_int(w);
    if (!v) return std::unexpected(std::move(v.error()));
    return std::optional<std::int64_t>{*v};
}

Lees<bool> lees_bool(const Json& w) {
    if (w.is_bool()) return w.als_bool();
    return std::unexpected(verkeerd_type(w, "a boolean"));
}

Lees<std::string> lees_tekst(const Json& w) {
    if (w.is_tekst()) return w.als_tekst();
    return std::unexpected(verkeerd_type(w, "a string"));
}

Lees<std::optional<std::string>> lees_opt_tekst(const Json& w) {
    if (w.is_null()) return std::optional<std::string>{};
    auto v = lees_tekst(w);
    if (!v) return std::unexpected(std::move(v.error()));
    return std::optional<std::string>{std::move(*v)};
}

Lees<std::vector<std::string>> lees_teksten(const Json& w) { return lees_lijst<std::string>(w, lees_tekst); }

// With the words {"a", "b"}, both "b" and {"b": null} give 1, while {"b": 1} and "c" give 0. The
// result cannot tell the first word from an unknown one.
std::size_t lees_mild_woord(const Json& w, std::span<const std::string_view> woorden) {
    const std::string* woord = nullptr;
    if (w.is_tekst()) {
        woord = &w.als_tekst();
    } else if (w.is_object() && w.als_object().size() == 1 && w.als_object()[0].second.is_null()) {
        woord = &w.als_object()[0].first;
    }
    if (woord)
        for (std::size_t i = 0; i < woorden.size(); ++i)
            if (woorden[i] == *woord) return i;
    return 0;
}

}  // namespace zindra::kern
