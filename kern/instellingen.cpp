/*
 * Applies the user's changes to the lock settings held in the state. New settings are first
 * overruled by what the old ones and the vault forbid, then bounded, and only then stored; a
 * session still open under a replaced mode is closed before the old settings go.
 */
#include "kern/instellingen.hpp"

#include <utility>

#include "kern/kalender.hpp"
#include "kern/reken.hpp"
#include "kern/secties.hpp"
#include "kern/vlam.hpp"

namespace zindra::kern {

void wijzig_config(Werkstaat& ws, Configuratie nieuw, Moment nu) {
    // A reference to the live settings, not a copy, so every use of it must come before the final
    // move replaces them.
    const Configuratie& oud = ws.staat.config;
    if (oud.vangnet) nieuw.vangnet = true;
    if (kluis_is_dicht(ws.staat, nu, ws.tijdzone)) {
        nieuw.slotModus = oud.slotModus;
        nieuw.tijdvakken = oud.tijdvakken;
        nieuw.uitweg = oud.uitweg;
        nieuw.sleutelMinuten = oud.sleutelMinuten;
    }
    begrens_config(nieuw);
    // So a free key never turns into credit and a paid slice gives its rest back.
    if (nieuw.slotModus != oud.slotModus && scroll_open(ws.staat, nu)) sluit_sessie_onder_modus(ws, oud.slotModus, nu);
    if (nieuw != ws.staat.config) ws.staat.config = std::move(nieuw);
}

void vangnet_aan(Staat& s) {
    s.config.vangnet = true;
    s.vangnetUitVanaf.reset();
}

void vraag_vangnet_uit(Staat& s, Moment nu) {
    if (s.config.vangnet && !s.vangnetUitVanaf) s.vangnetUitVanaf = plus_sat(nu, vangnet_bedenktijd);
}

void annuleer_vangnet_uit(Staat& s) { s.vangnetUitVanaf.reset(); }

void schone_lei(Werkstaat& ws) {
    Staat vers;
    vers.config = std::move(ws.staat.config);
    vers.knownRoles = std::move(ws.staat.knownRoles);
    ws.staat = std::move(vers);
    ws.feiten.clear();
    // Effects queued earlier are kept and stay ahead of this one.
    ws.gevolgen.emplace_back(std::in_place_type<SchoneLei>);
    meld_bericht(ws, "Schone lei. De vlam wacht op je eerste ronde.", BerichtStijl::Info);
}

}  // namespace zindra::kern
