// The lock page's two questions to the program: its state (GET "/api/slot")
// and its actions (POST "/api/actie"), answered from the shared state.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "app/toestand/gedeeld.hpp"
#include "app/slot/slotverzoek.hpp"
#include "kern/json.hpp"

namespace zindra::app::slot {

struct SlotAntwoord {
    unsigned status = 200;
    kern::Json lichaam;
};

// {"tekst", "vertrouwd", "nu", "brandt", "rondeStart", "rondeEinde",
// "vlamSchaal"}, or 403 {"fout":"geen-toegang"} without the right token.
SlotAntwoord beantwoord_staatvraag(toestand::Gedeeld& g, const std::vector<Parameter>& query);

// The largest action body read.
inline constexpr std::size_t max_actie_bytes = 4096;

// Carries out one action body: {"ok", "open"}, or 403 {"fout":"geen-toegang"}.
// `open_sleutel` brings the main window to the flame screen with the key action.
SlotAntwoord voer_actie_uit(toestand::Gedeeld& g, std::string_view lichaam, const std::function<void()>& open_sleutel);

kern::Json geen_toegang();

}  // namespace zindra::app::slot
