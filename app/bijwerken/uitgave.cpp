/*
 * Reads a release list into one Uitgave for a given platform and compares version numbers. The
 * JSON is taken apart step by step, and the first missing, doubled or wrongly typed field ends the
 * reading with a message naming it, so a caller gets a complete record or none. Versions are split
 * into numbers by one helper, which serves both the comparison and the check that a listed version
 * is readable. The signature is only carried along here, not verified.
 */
#include "app/bijwerken/uitgave.hpp"

#include <charconv>
#include <cstdint>
#include <vector>

#include "app/sync/sync_http.hpp"
#include "kern/json.hpp"

namespace zindra::app::bijwerken {

namespace {

using kern::Json;

// Goes through all the keys, even after a match, because a second one must be refused. The pointer
// returned points into obj and is valid only while obj lives.
std::expected<const Json*, std::string> enig_veld(const Json& obj, std::string_view sleutel) {
    const Json* gevonden = nullptr;
    for (const auto& [k, w] : obj.als_object()) {
        if (k != sleutel) continue;
        if (gevonden) return std::unexpected("\"" + std::string(sleutel) + "\" staat er twee keer in");
        gevonden = &w;
    }
    if (!gevonden) return std::unexpected("\"" + std::string(sleutel) + "\" ontbreekt");
    return gevonden;
}

std::expected<std::string, std::string> tekst_veld(const Json& obj, std::string_view sleutel) {
    auto w = enig_veld(obj, sleutel);
    if (!w) return std::unexpected(w.error());
    if (!(*w)->is_tekst()) return std::unexpected("\"" + std::string(sleutel) + "\" is geen tekst");
    return (*w)->als_tekst();
}

// An empty part gives none, so "", "1." and "1..2" are refused. So are a number too large for 64
// bits and a part with other characters after its digits, such as "2rc1".
std::optional<std::vector<std::uint64_t>> delen(std::string_view v) {
    std::vector<std::uint64_t> uit;
    while (true) {
        auto punt = v.find('.');
        std::string_view deel = v.substr(0, punt);
        std::uint64_t n = 0;
        auto [eind, fout] = std::from_chars(deel.data(), deel.data() + deel.size(), n);
        if (deel.empty() || fout != std::errc{} || eind != deel.data() + deel.size()) return std::nullopt;
        uit.push_back(n);
        if (punt == std::string_view::npos) return uit;
        v.remove_prefix(punt + 1);
    }
}

}  // namespace

std::string_view platform_sleutel() { return "linux-" ZINDRA_MACHINE; }

std::expected<Uitgave, std::string> lees_uitgave(std::string_view tekst, std::string_view platform) {
    auto doc = kern::json_lees(tekst, 16);
    if (!doc) return std::unexpected("versielijst is geen JSON: " + doc.error().tekst);
    if (!doc->is_object()) return std::unexpected("versielijst is geen object");
    Uitgave u;
    for (auto [sleutel, doel] : {std::pair{"versie", &u.versie}, {"notities", &u.notities}, {"datum", &u.datum}}) {
        auto t = tekst_veld(*doc, sleutel);
        if (!t) return std::unexpected("versielijst: " + t.error());
        *doel = std::move(*t);
    }
    // Comparing the version with itself gives none exactly when it cannot be split into numbers.
    if (!vergelijk_versies(u.versie, u.versie)) return std::unexpected("versielijst: de versie is onleesbaar");
    auto platformen = enig_veld(*doc, "platformen");
    if (!platformen) return std::unexpected("versielijst: " + platformen.error());
    if (!(*platformen)->is_object()) return std::unexpected("versielijst: \"platformen\" is geen object");
    const Json* hier = nullptr;
    // Only the entry for this platform is examined; the contents of the others are not checked.
    for (const auto& [k, w] : (*platformen)->als_object())
        if (k == platform) {
            if (hier) return std::unexpected("versielijst: platform " + std::string(platform) + " staat er twee keer in");
            hier = &w;
        }
    if (!hier) return std::unexpected("versielijst: geen pakket voor " + std::string(platform));
    if (!hier->is_object()) return std::unexpected("versielijst: het pakket is geen object");
    for (auto [sleutel, doel] : {std::pair{"adres", &u.adres}, {"handtekening", &u.handtekening}}) {
        auto t = tekst_veld(*hier, sleutel);
        if (!t) return std::unexpected("versielijst: " + t.error());
        *doel = std::move(*t);
    }
    if (!sync::ontleed_adres(u.adres)) return std::unexpected("versielijst: het adres van het pakket is onbruikbaar");
    return u;
}

std::optional<std::strong_ordering> vergelijk_versies(std::string_view a, std::string_view b) {
    auto da = delen(a), db = delen(b);
    if (!da || !db) return std::nullopt;
    // Padding the shorter list with zeros makes "1.2" into 1, 2, 0. Parts compare as numbers, so
    // 1.10 comes after 1.9.
    std::size_t n = std::max(da->size(), db->size());
    da->resize(n, 0);
    db->resize(n, 0);
    return *da <=> *db;
}

}  // namespace zindra::app::bijwerken
