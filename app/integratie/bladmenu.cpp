/*
 * Describes the tray menu as rows, works out what changed between two states, and carries out the
 * user's choice. bladmenu_regels and blad_wijziging only compute from the states they are given
 * and must stay in step: a field that shapes a row has to be compared too, or the menu goes stale.
 * bij_bladmenu matches the row ids and starts the action.
 */
#include "app/integratie/bladmenu.hpp"

#include "app/integratie/afsluiten.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/integratie/vensters.hpp"
#include "kern/vlam.hpp"

namespace zindra::app::integratie {

std::vector<BladRegel> bladmenu_regels(const toestand::MenubalkStand& s) {
    std::vector<BladRegel> r;
    r.push_back({"status", s.status, false});
    r.push_back({});
    // An empty text leaves the row out altogether; a text with KnopSoort::Niets shows it disabled.
    if (!s.knop.empty()) r.push_back({"knop", s.knop, s.knopSoort != toestand::KnopSoort::Niets});
    r.push_back({"open", "Open Zindra", true});
    if (s.bijwerken) r.push_back({"bijwerken", *s.bijwerken, true});
    r.push_back({});
    if (s.stop)
        r.push_back({"stop", *s.stop, false});
    else
        r.push_back({"stop", "Stop Zindra", true});
    return r;
}

BladWijziging blad_wijziging(const toestand::MenubalkStand& nieuw, const std::optional<toestand::MenubalkStand>& oud) {
    // With no earlier state everything counts as changed, so the first application sets all three
    // parts.
    if (!oud) return {true, true, true};
    return {nieuw.titel != oud->titel, nieuw.tooltip != oud->tooltip,
            nieuw.status != oud->status || nieuw.knopSoort != oud->knopSoort || nieuw.knop != oud->knop ||
                nieuw.stop != oud->stop || nieuw.bijwerken != oud->bijwerken};
}

void bladknop(toestand::Gedeeld& g) {
    // The phase is read inside the update, not taken from the drawn menu, so a click on an
    // outdated row acts on the phase as it is now.
    g.verander([](toestand::Toestand& t, kern::Moment nu) {
        const kern::Staat& s = t.werkstaat.staat;
        if (s.config.strictChips && !s.knownRoles.empty()) return;  // the chips drive the flame
        switch (s.phase) {
            case kern::Fase::AtHearth:
            case kern::Fase::Carried:
                if (t.bijwerken.stand != toestand::BijwerkStand::Installeren) kern::ontsteek(t.werkstaat, nu);
                break;
            case kern::Fase::AwaitingHearth: kern::tel_ronde(t.werkstaat, nu); break;
            case kern::Fase::Burning: break;
        }
    });
}

// Asks for the reason again, as a round may have started since the menu was drawn.
void stop_via_blad(schil::Schil& s) {
    if (auto reden = stop_weigering(s))
        meld_weigering(s, *reden);
    else
        s.stop(0);
}

void bij_bladmenu(schil::Schil& s, std::string_view id) {
    if (id == "open") {
        toon_hoofdvenster_apart(s);
    } else if (id == "knop") {
        // The pointer is captured by value, so the thread does not depend on this local; without
        // shared state the click does nothing.
        if (auto g = s.omgeving().gedeeld) op_achtergrond(s, "zindra-bladknop", [g](std::stop_token) { bladknop(*g); });
    } else if (id == "stop") {
        op_achtergrond(s, "zindra-stoppen", [&s](std::stop_token) { stop_via_blad(s); });
    } else if (id == "bijwerken") {
        op_achtergrond(s, "zindra-venster", [&s](std::stop_token) { open_hoofdvenster_op(s, "instellingen", "bijwerken"); });
    }
}

}  // namespace zindra::app::integratie
