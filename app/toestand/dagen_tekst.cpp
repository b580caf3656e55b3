/*
 * Turns a map of days into JSON text and repairs that text in place after a change. ververs
 * compares stamps first, then either rebuilds everything through alles_opnieuw or rewrites the
 * changed days' blocks and splices them in. Both paths write a day with dag_in and must give the
 * same bytes, because blocks are compared as text. blokken_ holds offsets into tekst_, so the two
 * have to be replaced together.
 */
#include "app/toestand/dagen_tekst.hpp"

#include <charconv>
#include <iterator>
#include <set>
#include <string_view>

#include "kern/json.hpp"

namespace zindra::app::toestand {

namespace {

// `voor` holds what comes before the value: the separator and the quoted key.
void getal_in(std::string_view voor, std::int64_t w, std::string& uit) {
    uit += voor;
    uit += "\":";
    // The longest 64-bit value takes 20 characters with its sign, so the conversion always fits
    // and ec needs no check.
    char buf[24];
    auto [eind, ec] = std::to_chars(buf, buf + sizeof buf, w);
    uit.append(buf, eind);
}

void dag_in(const std::string& sleutel, const kern::DagStats& d, DagVolgorde volgorde, std::string& uit) {
    kern::json_tekst_in(sleutel, uit);
    uit += ':';
    // Both branches write the same six members, so a new member has to be added to each. The first
    // call in a branch also carries the opening brace.
    if (volgorde == DagVolgorde::Opslag) {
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
        // Counts on `uit` being empty at the call: the block's text then starts without a comma,
        // as Plek describes it.
        if (!uit.empty()) uit += ',';
        dag_in(sleutel, d, volgorde_, uit);
    });
}

bool DagenTekst::alles_opnieuw(const kern::Dagen& dagen) {
    std::map<std::string, Plek> blokken;
    std::string tekst;
    tekst.reserve(tekst_.size());
    tekst += '{';
    for (auto it = dagen.begin(); it != dagen.end();) {
        std::string blok(dag_blok(it->first));
        if (tekst.size() > 1) tekst += ',';
        Plek plek{tekst.size(), 0};
        // One pass over the map: the days of this block follow each other
        // (bar longer keys of other blocks that share a short block's name).
        bool eerste = true;
        for (; it != dagen.end() && it->first.starts_with(blok); ++it) {
            // After a short key such as "2024", the key "2024-01-05" also starts with the block's
            // name but belongs to block "2024-01", so the outer loop opens that one.
            if (dag_blok(it->first) != blok) break;
            if (!eerste) tekst += ',';
            eerste = false;
            dag_in(it->first, it->second, volgorde_, tekst);
        }
        plek.lengte = tekst.size() - plek.begin;
        blokken.emplace(std::move(blok), plek);
    }
    tekst += '}';
    bool anders = !stempel_ || tekst != tekst_;
    blokken_ = std::move(blokken);
    tekst_ = std::move(tekst);
    return anders;
}

bool DagenTekst::ververs(const kern::Dagen& dagen) {
    if (stempel_ == dagen.stempel()) return false;
    // Has to be asked with the old stamp, before the next line overwrites it. No list of changed
    // days means a full rebuild.
    auto gewijzigd = stempel_ ? dagen.gewijzigd_sinds(*stempel_) : std::nullopt;
    stempel_ = dagen.stempel();
    if (!gewijzigd) return alles_opnieuw(dagen);

    // The changed days' blocks written again; only those that differ are kept.
    std::map<std::string, std::string> nieuw;
    std::set<std::string> gelijk;
    for (const auto& dag : *gewijzigd) {
        std::string blok(dag_blok(dag));
        if (nieuw.contains(blok) || gelijk.contains(blok)) continue;
        std::string tekst;
        schrijf_blok(dagen, blok, tekst);
        auto it = blokken_.find(blok);
        // A block without a place and without days has not changed. One that lost its last day
        // differs from its old text and enters `nieuw` empty, which stands for removal.
        if (it == blokken_.end() ? tekst.empty() : blok_tekst(it->second) == tekst)
            gelijk.insert(std::move(blok));
        else
            nieuw.emplace(std::move(blok), std::move(tekst));
    }
    if (nieuw.empty()) return false;

    // Everything from the first changed block on is laid down again, the
    // unchanged blocks among them copied from where they lay.
    const std::string& eerste = nieuw.begin()->first;
    auto vanaf = blokken_.lower_bound(eerste);
    // Position just after the last block that stays: with one kept block at 1 of length 60 this is
    // 61, where the comma goes. With none kept it is 1, after the opening brace.
    std::size_t begin = vanaf == blokken_.begin() ? 1 : std::prev(vanaf)->second.begin + std::prev(vanaf)->second.lengte;
    std::string staart;
    std::map<std::string, Plek> plekken;
    auto leg_neer = [&](const std::string& blok, std::string_view tekst) {
        if (tekst.empty()) return;
        if (begin + staart.size() > 1) staart += ',';
        plekken.emplace(blok, Plek{begin + staart.size(), tekst.size()});
        staart += tekst;
    };
    auto oud = vanaf;
    auto n = nieuw.begin();
    while (oud != blokken_.end() || n != nieuw.end()) {
        // Merges two lists sorted by name. On equal names the old block is stepped over and the
        // new text laid down.
        if (n == nieuw.end() || (oud != blokken_.end() && oud->first < n->first)) {
            leg_neer(oud->first, blok_tekst(oud->second));
            ++oud;
        } else {
            if (oud != blokken_.end() && oud->first == n->first) ++oud;
            leg_neer(n->first, n->second);
            ++n;
        }
    }
    staart += '}';
    // The old places must go first, since merge leaves a name that is already present untouched.
    blokken_.erase(vanaf, blokken_.end());
    blokken_.merge(plekken);
    // Only now may the old text be cut, as the loop above copied from views into it. The cut also
    // drops the old closing brace, which `staart` brings again.
    tekst_.resize(begin);
    tekst_ += staart;
    return true;
}

}  // namespace zindra::app::toestand
