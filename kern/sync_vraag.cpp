/*
 * Turns the local book and state into what a sync round sends. maak_verzonden compares the
 * sections with the agreed base, lays the changed ones over their stored raw copies and notes the
 * version each builds on; registers_json then writes that record out as JSON. Nothing here alters
 * the book, so a round can be built again from the same queue.
 */
#include "kern/sync_vraag.hpp"

#include <algorithm>
#include <map>

#include "kern/secties.hpp"

namespace zindra::kern {

namespace {

// Merges the top level only: {"a":1,"x":2} under {"a":3} gives {"a":3,"x":2}, while a nested
// object in waarde replaces the raw one whole.
Json leg_over(const Json& ruw, const Json& waarde) {
    if (!ruw.is_object() || !waarde.is_object()) return waarde;
    std::map<std::string, Json> leden;
    for (const auto& [k, v] : ruw.als_object()) leden.insert_or_assign(k, v);
    for (const auto& [k, v] : waarde.als_object()) leden.insert_or_assign(k, v);
    auto uit = Json::object();
    for (auto& [k, v] : leden) uit.voeg_toe(k, std::move(v));
    return uit;
}

}  // namespace

// The span views the book's own queue, so it must not outlive a change to it.
std::span<const Feit> te_verzenden_feiten(const Boek& boek) {
    return std::span<const Feit>(boek.wachtrij).first(std::min(boek.wachtrij.size(), max_feiten_per_vraag));
}

Verzonden maak_verzonden(const Boek& boek, const Staat& s, const Bureaublad& b, Moment nu) {
    Verzonden v;
    v.tijdperk = boek.tijdperk;
    v.wis = boek.wisGepland;
    for (const auto& f : te_verzenden_feiten(boek)) v.feiten.push_back(f.id);
    for (auto naam : sectie_namen) {
        if (!sectie_gewijzigd(boek.basis, naam, s, b, nu)) continue;
        auto waarde = sectie_json(naam, s, b, nu);
        if (!waarde) continue;
        std::string sleutel(naam);
        auto ruw = boek.ruw.find(sleutel);
        v.registers[sleutel] = ruw == boek.ruw.end() ? std::move(*waarde) : leg_over(ruw->second, *waarde);
        const Basis* basis = zoek_register(boek.basis, naam);
        v.basisversies[sleutel] = basis ? basis->v : 0;
    }
    return v;
}

Json registers_json(const Verzonden& v) {
    auto uit = Json::object();
    for (const auto& [naam, w] : v.registers) {
        auto lid = Json::object();
        lid.voeg_toe("w", w);
        auto versie = v.basisversies.find(naam);
        lid.voeg_toe("b", versie == v.basisversies.end() ? std::int64_t{0} : versie->second);
        uit.voeg_toe(naam, std::move(lid));
    }
    return uit;
}

}  // namespace zindra::kern
