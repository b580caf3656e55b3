#include "app/toestand/tekstdeel.hpp"

namespace zindra::app {

namespace {

void schrijf(const kern::Json& w, std::span<const Inlas* const> inlassen, std::size_t diepte, std::string& uit) {
    if (inlassen.empty() || !w.is_object()) {
        kern::json_schrijf_in(w, uit);
        return;
    }
    uit += '{';
    bool eerste = true;
    std::vector<const Inlas*> hier;
    for (const auto& [k, v] : w.als_object()) {
        if (!eerste) uit += ',';
        eerste = false;
        kern::json_schrijf_in(kern::Json(k), uit);
        uit += ':';
        hier.clear();
        const Inlas* heel = nullptr;
        for (const Inlas* i : inlassen) {
            if (i->pad.size() <= diepte || i->pad[diepte] != k) continue;
            if (i->pad.size() == diepte + 1) heel = i;
            else hier.push_back(i);
        }
        if (heel) uit += heel->tekst;
        else schrijf(v, hier, diepte + 1, uit);
    }
    uit += '}';
}

}  // namespace

void schrijf_met_inlassen(const kern::Json& w, std::span<const Inlas> inlassen, std::string& uit) {
    std::vector<const Inlas*> alle;
    for (const auto& i : inlassen) alle.push_back(&i);
    schrijf(w, alle, 0, uit);
}

}  // namespace zindra::app
