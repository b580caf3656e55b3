/*
 * Gives the reason start at login stays on, or none; the first match wins, so reasons from the
 * settings come before a running round.
 */
#include "app/toestand/meestart_reden.hpp"

namespace zindra::app::toestand {

std::optional<std::string_view> meestart_reden(const kern::Staat& s, kern::Moment nu) {
    const auto& c = s.config;
    if (c.vangnet) return "Blijft aan zolang je vangnet aan staat";
    if (c.slotModus == kern::SlotModus::Schema && c.uitweg == kern::Uitweg::Kluis) return "Blijft aan zolang je slot een kluis is";
    if (s.phase == kern::Fase::Burning && s.roundEndsAt && nu < *s.roundEndsAt) return "Uitzetten kan na je ronde";
    return std::nullopt;
}

}  // namespace zindra::app::toestand
