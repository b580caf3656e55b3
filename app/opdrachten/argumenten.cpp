/*
 * Turns one key of a command's JSON arguments into a typed C++ value, or into the sentence that
 * rejects it. The typed readers go through met, which lets waarde find the key and then gives the
 * value to a small lambda. The lambda only describes what is wrong; met adds the key and the
 * command. What waarde refuses is already wrapped, so met passes that on unchanged.
 */
#include "app/opdrachten/argumenten.hpp"

#include <algorithm>

namespace zindra::app::opdrachten {

using kern::Json;

// A text under `minuten` gives: invalid args `minuten` for command `start_scroll`: invalid type:
// string, expected i64.
std::string ongeldige_args(std::string_view sleutel, std::string_view opdracht, std::string_view beschrijving) {
    std::string t = "invalid args `";
    t.append(sleutel).append("` for command `").append(opdracht).append("`: ").append(beschrijving);
    return t;
}

namespace {

const char* soort_naam(const Json& w) {
    switch (w.soort()) {
        case Json::Soort::Null: return "null";
        case Json::Soort::Bool: return "boolean";
        case Json::Soort::Int: return "integer";
        case Json::Soort::Uint: return "integer";
        case Json::Soort::Float: return "floating point number";
        case Json::Soort::Tekst: return "string";
        case Json::Soort::Lijst: return "sequence";
        case Json::Soort::Object: return "map";
    }
    // Reached only by a kind outside the cases above; without it the function would end without a
    // value, which is undefined behaviour.
    return "value";
}

std::string te_lange_tekst() {
    return "invalid length: a string of more than " + std::to_string(max_arg_tekst) + " bytes";
}

}  // namespace

std::string verkeerde_soort(const Json& waarde, std::string_view verwacht) {
    std::string t = "invalid type: ";
    t.append(soort_naam(waarde)).append(", expected ").append(verwacht);
    return t;
}

// The pointer refers into the caller's JSON, which must outlive it. A key that is present with
// null counts as found; the typed readers then refuse it by its kind.
std::expected<const Json*, std::string> Argumenten::waarde(std::string_view sleutel) const {
    // The kind is tested before the search. als_object below is reached only with a found value,
    // so only on an object.
    const Json* w = args_.is_object() ? args_.zoek(sleutel) : nullptr;
    if (!w)
        return std::unexpected(ongeldige_args(
            sleutel, opdracht_, std::string("command ").append(opdracht_).append(" missing required key ").append(sleutel)));
    // Refused as the data file's reader refuses it: which of two values counts
    // must never depend on the reader.
    if (std::ranges::count(args_.als_object(), sleutel, [](const auto& lid) -> const std::string& { return lid.first; }) > 1)
        return std::unexpected(ongeldige_args(sleutel, opdracht_, std::string("duplicate field `").append(sleutel) + "`"));
    return w;
}

std::expected<std::string, std::string> Argumenten::tekst(std::string_view sleutel) const {
    return met(sleutel, [](const Json& w) -> std::expected<std::string, std::string> {
        if (!w.is_tekst()) return std::unexpected(verkeerde_soort(w, "a string"));
        // Counts bytes, not characters: exactly 4096 still passes, 4097 does not.
        if (w.als_tekst().size() > max_arg_tekst) return std::unexpected(te_lange_tekst());
        return w.als_tekst();
    });
}

std::expected<std::string, std::string> Argumenten::regel(std::string_view sleutel) const {
    return met(sleutel, [](const Json& w) -> std::expected<std::string, std::string> {
        if (!w.is_tekst()) return std::unexpected(verkeerde_soort(w, "a string"));
        return w.als_tekst();
    });
}

std::expected<bool, std::string> Argumenten::waarheid(std::string_view sleutel) const {
    return met(sleutel, [](const Json& w) -> std::expected<bool, std::string> {
        if (!w.is_bool()) return std::unexpected(verkeerde_soort(w, "a boolean"));
        return w.als_bool();
    });
}

std::expected<std::int64_t, std::string> Argumenten::heel_getal(std::string_view sleutel) const {
    return met(sleutel, [](const Json& w) -> std::expected<std::int64_t, std::string> {
        if (w.is_int()) return w.als_int();
        // Has a text of its own, because verkeerde_soort would call it an integer where an i64,
        // also an integer, is expected.
        if (w.soort() == Json::Soort::Uint)
            return std::unexpected(std::string("invalid value: integer out of range, expected i64"));
        return std::unexpected(verkeerde_soort(w, "i64"));
    });
}

std::expected<std::vector<std::string>, std::string> Argumenten::teksten(std::string_view sleutel) const {
    return met(sleutel, [](const Json& w) -> std::expected<std::vector<std::string>, std::string> {
        if (!w.is_lijst()) return std::unexpected(verkeerde_soort(w, "a sequence of strings"));
        // Checked before the reserve, so an oversized list costs no allocation. An empty list
        // passes and gives an empty vector.
        if (w.als_lijst().size() > max_arg_lijst)
            return std::unexpected("invalid length " + std::to_string(w.als_lijst().size()) + ", expected at most " +
                                   std::to_string(max_arg_lijst) + " strings");
        std::vector<std::string> uit;
        uit.reserve(w.als_lijst().size());
        for (const auto& e : w.als_lijst()) {
            // One bad element refuses the whole list; the text names its kind but not its
            // position.
            if (!e.is_tekst()) return std::unexpected(verkeerde_soort(e, "a string"));
            if (e.als_tekst().size() > max_arg_tekst) return std::unexpected(te_lange_tekst());
            uit.push_back(e.als_tekst());
        }
        return uit;
    });
}

}  // namespace zindra::app::opdrachten
