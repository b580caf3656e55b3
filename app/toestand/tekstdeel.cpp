/*
 * Writes a JSON document while replacing chosen members, either by ready text or by a noted hole.
 * Both public functions turn their paths into a list of pointers and let schrijf walk down the
 * objects, passing on at each key only the paths that continue below it. Where no path is left,
 * the whole value goes to the plain JSON writer.
 */
#include "app/toestand/tekstdeel.hpp"

namespace zindra::app::toestand {

namespace {

// With `gaten` given, a member at a path gets no text but its place noted in
// gaten[index of the path].
void schrijf(const kern::Json& w, std::span<const Inlas* const> inlassen, std::size_t diepte, std::string& uit,
            const Inlas* eerste_inlas = nullptr, std::vector<std::size_t>* gaten = nullptr) {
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
        kern::json_tekst_in(k, uit);
        uit += ':';
        hier.clear();
        const Inlas* heel = nullptr;
        for (const Inlas* i : inlassen) {
            // At depth 1 the path boek, server, dagen matches key server; its size 3 is not 2, so
            // it goes down with hier instead of replacing server itself.
            if (i->pad.size() <= diepte || i->pad[diepte] != k) continue;
            if (i->pad.size() == diepte + 1) heel = i;
            else hier.push_back(i);
        }
        // The pointer difference is the path's index, so eerste_inlas must be the start of the
        // array the pointers lead into. For a member a at the top the text so far is 5 characters
        // long, so its hole is 5.
        if (heel && gaten) (*gaten)[static_cast<std::size_t>(heel - eerste_inlas)] = uit.size();
        else if (heel) uit += heel->tekst;
        else schrijf(v, hier, diepte + 1, uit, eerste_inlas, gaten);
    }
    uit += '}';
}

}  // namespace

void schrijf_skelet(const kern::Json& w, std::span<const std::vector<std::string_view>> paden, Skelet& uit) {
    std::vector<Inlas> inlassen;
    inlassen.reserve(paden.size());
    for (const auto& p : paden) inlassen.push_back(Inlas{p, {}});
    std::vector<const Inlas*> alle;
    for (const auto& i : inlassen) alle.push_back(&i);
    uit.tekst.clear();
    // A path that is never met keeps 0, which is no real place for a part.
    uit.gaten.assign(paden.size(), 0);
    schrijf(w, alle, 0, uit.tekst, inlassen.data(), &uit.gaten);
}

void schrijf_met_inlassen(const kern::Json& w, std::span<const Inlas> inlassen, std::string& uit) {
    std::vector<const Inlas*> alle;
    for (const auto& i : inlassen) alle.push_back(&i);
    schrijf(w, alle, 0, uit);
}

}  // namespace zindra::app::toestand
