/*
 * Puts a notification on the desktop and decides which texts may be told at all. The two text
 * functions read the shared state through Gedeeld::lees and hand back a string or nothing, so the
 * showing can wait until that read is over. Beperkingvolger::nieuw adds a memory of told lines on
 * top of beperking_melding.
 */
#include "app/toestand/melding.hpp"

#include "app/toestand/gedeeld.hpp"
#include "app/basis/log.hpp"

namespace zindra::app::toestand {

namespace {
constexpr std::string_view doel_kern = "zindra_lib::kern";
}

void toon_melding(Meldingen* m, const std::string& titel, const std::string& tekst, bool proef) {
    if (proef) {
        basis::log_info(doel_kern, "melding (niet getoond, proefexemplaar): {}: {}", titel, tekst);
        return;
    }
    if (!m) return;
    std::string oorzaak;
    if (!m->toon(titel, tekst, oorzaak)) basis::log_waarschuwing(doel_kern, "melding tonen mislukt: {}", oorzaak);
}

std::optional<std::string> terugkeer_melding(const Gedeeld& g) {
    return g.lees([&g](const Toestand& t) -> std::optional<std::string> {
        if (!t.voorkeuren.meldingen) return std::nullopt;
        switch (waarom_vast(t.werkstaat, klok_nu(g.context()))) {
            case WaaromVast::Ronde: return "Stoppen kan na je ronde.";
            case WaaromVast::Kluis: return "Stoppen kan als de kluis open is.";
            default: return std::nullopt;
        }
    });
}

std::optional<std::string> beperking_melding(const Gedeeld& g, std::optional<std::string> lijn) {
    if (!lijn || lijn->empty()) return std::nullopt;
    if (!g.lees([](const Toestand& t) { return t.voorkeuren.meldingen; })) return std::nullopt;
    return lijn;
}

std::optional<std::string> Beperkingvolger::nieuw(const Gedeeld& g, std::optional<std::string> lijn) {
    auto tekst = beperking_melding(g, std::move(lijn));
    if (!tekst) return std::nullopt;
    std::lock_guard s(slot_);
    // A line held back because notifications are off never gets here, so it is not marked as told
    // and can still come through once they are on.
    if (!gemeld_.insert(*tekst).second) return std::nullopt;
    return tekst;
}

}  // namespace zindra::app::toestand
