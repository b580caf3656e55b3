#include "app/toestand/dagen_tekst.hpp"

#include <charconv>
#include <string_view>

#include "kern/json.hpp"

namespace zindra::app::toestand {

namespace {

// `voor` holds what comes before the value: the separator and the quoted key.
void getal_in(std::string_view voor, std::int64_t w, std::string& uit) {
    uit += voor;
    uit += "\":";
    char buf[24];
    auto [eind, ec] = std::to_chars(buf, buf + sizeof buf, w);
    uit.append(buf, eind);
}

void dag_in(const std::string& sleutel, const kern::DagStats& d, DagVolgorde volgorde, std::string& uit) {
    kern::json_tekst_in(sleutel, uit);
    uit += ':';
    if (volgorde == DagVolgorde::opslag) {
        getal_in("{\"rounds", d.rounds, uit);
        getal_in(",\"aborted", d.aborted, uit);
        getal_in(",\"focusMinutes", d.focusMinutes, uit);
        getal_in(",\"earnedMinutes", d.earnedMinutes, uit);
        getal_in(",\"spentMinutes", d.spentMinutes, uit);
        getal_in(",\"sleutels", d.sleutels, uit);
    } else {
        getal_in("{\"aborted", d.aborted, uit);
        getal_in(",\"earnedMinutes", d.earnedMinutes, uit);
        getal_in(",\"focusMinutes", d.focusMinutes, uit);
        getal_in(",\"rounds", d.rounds, uit);
        getal_in(",\"sleutels", d.sleutels, uit);
        getal_in(",\"spentMinutes", d.spentMinutes, uit);
    }
    uit += '}';
}

}  // namespace

void DagenTekst::schrijf_blok(const kern::Dagen& dagen, const std::string& blok, std::string& uit) const {
    voor_dagen_van_blok(dagen, blok, [&](const std::string& sleutel, const kern::DagStats& d) {
        if (!uit.empty()) uit += ',';
        dag_in(sleutel, d, volgorde_, uit);
    });
}

bool DagenTekst::ververs_blok(const kern::Dagen& dagen, const std::string& blok) {
    std::string nieuw;
    schrijf_blok(dagen, blok, nieuw);
    auto it = blokken_.find(blok);
    if (it == blokken_.end()) {
        if (nieuw.empty()) return false;
        som_ += nieuw.size();
        blokken_.emplace(blok, std::move(nieuw));
        return true;
    }
    if (it->second == nieuw) return false;
    som_ = som_ - it->second.size() + nieuw.size();
    if (nieuw.empty()) {
        blokken_.erase(it);
    } else {
        it->second = std::move(nieuw);
    }
    return true;
}

bool DagenTekst::alles_opnieuw(const kern::Dagen& dagen) {
    std::map<std::string, std::string> nieuw;
    std::size_t som = 0;
    for (auto it = dagen.begin(); it != dagen.end();) {
        std::string blok(dag_blok(it->first));
        std::string& tekst = nieuw[blok];
        // One pass over the map: the days of this block follow each other
        // (bar longer keys of other blocks that share a short block's name).
        for (; it != dagen.end() && it->first.starts_with(blok); ++it) {
            if (dag_blok(it->first) != blok) break;
            if (!tekst.empty()) tekst += ',';
            dag_in(it->first, it->second, volgorde_, tekst);
        }
        som += tekst.size();
    }
    bool anders = !stempel_ || nieuw != blokken_;
    blokken_ = std::move(nieuw);
    som_ = som;
    return anders;
}

bool DagenTekst::ververs(const kern::Dagen& dagen) {
    if (stempel_ == dagen.stempel()) return false;
    auto gewijzigd = stempel_ ? dagen.gewijzigd_sinds(*stempel_) : std::nullopt;
    bool anders = false;
    if (!gewijzigd) {
        anders = alles_opnieuw(dagen);
    } else {
        std::optional<std::string> vorig;  // a day's block is written once for a run of its days
        for (const auto& dag : *gewijzigd) {
            std::string blok(dag_blok(dag));
            if (blok == vorig) continue;
            anders |= ververs_blok(dagen, blok);
            vorig = std::move(blok);
        }
    }
    stempel_ = dagen.stempel();
    return anders;
}

void DagenTekst::schrijf_in(std::string& uit) const {
    uit += '{';
    bool eerste = true;
    for (const auto& [blok, tekst] : blokken_) {
        if (!eerste) uit += ',';
        eerste = false;
        uit += tekst;
    }
    uit += '}';
}

void DagenTekst::delen_in(std::vector<std::string_view>& uit) const {
    uit.emplace_back("{");
    bool eerste = true;
    for (const auto& [blok, tekst] : blokken_) {
        if (!eerste) uit.emplace_back(",");
        eerste = false;
        uit.emplace_back(tekst);
    }
    uit.emplace_back("}");
}

}  // namespace zindra::app::toestand
