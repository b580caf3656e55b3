/*
 * Turns loosely typed JSON into the whole numbers, texts and opening windows that the sections
 * need. The lookup by key feeds the number reader, and the window reader builds on both. A missing
 * or misshapen part comes back as null or none, and the list readers drop such elements.
 */
#include "kern/sectie_lezen.hpp"

#include <cmath>

#include "kern/reken.hpp"

namespace zindra::kern {

const Json* lid(const Json& w, std::string_view sleutel) {
    if (!w.is_object()) return nullptr;
    const Json* gevonden = nullptr;
    // Runs to the end instead of stopping at the first hit, which lets a later double win. The
    // result points into w and lives no longer than it.
    for (const auto& [k, v] : w.als_object())
        if (k == sleutel) gevonden = &v;
    return gevonden;
}

std::optional<std::int64_t> lees_getal(const Json& w) {
    switch (w.soort()) {
        case Json::Soort::Int: return w.als_int();
        case Json::Soort::Uint: return i64_max;
        case Json::Soort::Float: {
            double d = w.als_float();
            if (std::isnan(d)) return 0;
            d = std::round(d);  // half away from zero
            // 2^63 itself is out of range while -2^63 still fits, hence >= here and < below;
            // casting a double outside the range is undefined.
            if (d >= 9223372036854775808.0) return i64_max;
            if (d < -9223372036854775808.0) return i64_min;
            return static_cast<std::int64_t>(d);
        }
        default: return std::nullopt;
    }
}

std::optional<std::int64_t> lees_getal_lid(const Json& w, std::string_view sleutel) {
    const Json* v = lid(w, sleutel);
    return v ? lees_getal(*v) : std::nullopt;
}

std::vector<std::string> lees_teksten(const JsonLijst& elementen) {
    std::vector<std::string> uit;
    for (const auto& e : elementen)
        if (e.is_tekst()) uit.push_back(e.als_tekst());
    return uit;
}

std::optional<Tijdvak> lees_tijdvak(const Json& w) {
    if (!w.is_object()) return std::nullopt;
    const Json* id = lid(w, "id");
    const Json* dagen = lid(w, "dagen");
    if (!id || !id->is_tekst() || !dagen || !dagen->is_lijst()) return std::nullopt;
    auto start = lees_getal_lid(w, "start");
    auto einde = lees_getal_lid(w, "einde");
    if (!start || !einde) return std::nullopt;

    Tijdvak t{id->als_tekst(), {}, *start, *einde};
    // Days [0, 3, 9] leave only 3; a window that loses all its days is still returned.
    for (const auto& d : dagen->als_lijst())
        if (d.is_int() && d.als_int() >= 1 && d.als_int() <= 7) t.dagen.insert(static_cast<std::uint8_t>(d.als_int()));
    return t;
}

std::vector<Tijdvak> lees_tijdvakken(const JsonLijst& elementen) {
    std::vector<Tijdvak> uit;
    for (const auto& e : elementen)
        if (auto t = lees_tijdvak(e)) uit.push_back(std::move(*t));
    return uit;
}

}  // namespace zindra::kern
