/*
 * Compares two JSON values by meaning rather than layout: key order and overridden duplicates in
 * objects do not count, while list order and number kinds do. Nested values go through the same
 * comparison recursively.
 */
#include "kern/json_gelijk.hpp"

#include <algorithm>
#include <map>
#include <string_view>

namespace zindra::kern {

namespace {

// An object seen as a map: the later of a repeated key wins.
std::map<std::string_view, const Json*> als_kaart(const JsonObject& o) {
    // Keys and values are borrowed from the object, so the map must not outlive it.
    std::map<std::string_view, const Json*> kaart;
    for (const auto& [k, v] : o) kaart[k] = &v;
    return kaart;
}

}  // namespace

bool json_gelijk(const Json& a, const Json& b) {
    // Int 1 and Float 1.0 therefore differ.
    if (a.soort() != b.soort()) return false;
    switch (a.soort()) {
        case Json::Soort::Null: return true;
        case Json::Soort::Bool: return a.als_bool() == b.als_bool();
        case Json::Soort::Int: return a.als_int() == b.als_int();
        case Json::Soort::Uint: return a.als_uint() == b.als_uint();
        case Json::Soort::Float: return a.als_float() == b.als_float();
        case Json::Soort::Tekst: return a.als_tekst() == b.als_tekst();
        case Json::Soort::Lijst: {
            const auto& la = a.als_lijst();
            const auto& lb = b.als_lijst();
            return la.size() == lb.size() &&
                   std::equal(la.begin(), la.end(), lb.begin(), [](const Json& x, const Json& y) { return json_gelijk(x, y); });
        }
        case Json::Soort::Object: {
            auto ka = als_kaart(a.als_object());
            auto kb = als_kaart(b.als_object());
            // Sizes count distinct keys, so {"a":1,"a":2} equals {"a":2}. Equal sizes also let one
            // end check below serve both iterators.
            if (ka.size() != kb.size()) return false;
            for (auto ia = ka.begin(), ib = kb.begin(); ia != ka.end(); ++ia, ++ib)
                if (ia->first != ib->first || !json_gelijk(*ia->second, *ib->second)) return false;
            return true;
        }
    }
    return false;
}

}  // namespace zindra::kern
