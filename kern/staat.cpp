/*
 * Translates the enumerations to and from their stored words, and holds the rules for opening
 * windows and for the short lists of moments. Reading a word compares it with what the writing
 * function returns, so the spelling lives in one place.
 */
#include "kern/staat.hpp"

#include <algorithm>

#include "kern/reken.hpp"

namespace zindra::kern {

const char* fase_woord(Fase f) {
    switch (f) {
        case Fase::AtHearth: return "atHearth";
        case Fase::Carried: return "carried";
        case Fase::Burning: return "burning";
        case Fase::AwaitingHearth: return "awaitingHearth";
    }
    return "atHearth";
}

const char* uitweg_woord(Uitweg u) {
    switch (u) {
        case Uitweg::Sommen: return "sommen";
        case Uitweg::Streng: return "streng";
        case Uitweg::Kluis: return "kluis";
    }
    return "sommen";
}

const char* slotmodus_woord(SlotModus m) { return m == SlotModus::Schema ? "schema" : "verdienen"; }

const char* stijl_woord(BerichtStijl s) {
    switch (s) {
        case BerichtStijl::Info: return "info";
        case BerichtStijl::Succes: return "succes";
        case BerichtStijl::Waarschuwing: return "waarschuwing";
    }
    return "info";
}

// The match is exact, and an unknown word gives none. A new phase must be added to this list too,
// or its word can be written but not read back.
std::optional<Fase> fase_uit_woord(std::string_view w) {
    for (auto f : {Fase::AtHearth, Fase::Carried, Fase::Burning, Fase::AwaitingHearth})
        if (w == fase_woord(f)) return f;
    return std::nullopt;
}

std::optional<Uitweg> uitweg_uit_woord(std::string_view w) {
    for (auto u : {Uitweg::Sommen, Uitweg::Streng, Uitweg::Kluis})
        if (w == uitweg_woord(u)) return u;
    return std::nullopt;
}

std::optional<SlotModus> slotmodus_uit_woord(std::string_view w) {
    for (auto m : {SlotModus::Verdienen, SlotModus::Schema})
        if (w == slotmodus_woord(m)) return m;
    return std::nullopt;
}

// An end at or before the start runs past midnight: 1380 to 60 gives -1320, plus 1440 makes 120
// minutes.
std::optional<std::int64_t> tijdvak_lengte(const Tijdvak& t) {
    auto verschil = min_exact(t.eindMinuut, t.startMinuut);
    if (!verschil) return std::nullopt;
    if (*verschil > 0) return verschil;
    return plus_exact(*verschil, 1440);
}

bool tijdvak_geldig(const Tijdvak& t) {
    bool echte_dag = std::any_of(t.dagen.begin(), t.dagen.end(), [](std::uint8_t d) { return d >= 1 && d <= 7; });
    // Equal times need their own test, because their length would come out as 1440 and pass the
    // minimum.
    if (!echte_dag || t.eindMinuut == t.startMinuut) return false;
    auto lengte = tijdvak_lengte(t);
    return lengte && *lengte >= 15;
}

// The list must already be sorted for the binary search. A moment already present changes nothing.
void voeg_stempel_toe(std::vector<Moment>& lijst, Moment x) {
    auto plek = std::lower_bound(lijst.begin(), lijst.end(), x);
    if (plek != lijst.end() && *plek == x) return;
    lijst.insert(plek, x);
    // Drops from the front, so a moment older than all eight in a full list is itself removed
    // again.
    if (lijst.size() > 8) lijst.erase(lijst.begin(), lijst.begin() + static_cast<std::ptrdiff_t>(lijst.size() - 8));
}

void voeg_feit_toe(std::vector<Feit>& lijst, std::optional<Feit> feit) {
    if (feit) lijst.push_back(std::move(*feit));
}

}  // namespace zindra::kern
