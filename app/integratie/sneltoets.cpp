/*
 * Brings the shortcut's registration in line with the preference and handles a press:
 * bij_sneltoets starts a task in which wissel_hoofdvenster asks for the window's state and then
 * shows or hides it.
 */
#include "app/integratie/sneltoets.hpp"

#include "app/basis/log.hpp"
#include "app/integratie/vensters.hpp"

namespace zindra::app::integratie {

void zet_sneltoets(Sneltoetsfaciliteit* f, bool aan, bool proef) {
    if (proef || !f) return;
    if (f->geregistreerd() == aan) return;
    auto r = aan ? f->registreer() : f->verwijder();
    if (!r) basis::log_waarschuwing("zindra_lib::opdrachten", "sneltoets instellen mislukt: {}", r.error());
}

void wissel_hoofdvenster(schil::Schil& s) {
    if (!s.bestaat("hoofd") || !s.is_zichtbaar("hoofd")) {
        toon_hoofdvenster(s);
        return;
    }
    // No answer about the focus counts as not in front, so the window is shown.
    if (s.heeft_focus("hoofd").value_or(false))
        verberg_hoofdvenster(s);
    else
        toon_hoofdvenster(s);
}

void bij_sneltoets(schil::Schil& s) {
    op_achtergrond(s, "zindra-sneltoets", [&s](std::stop_token) { wissel_hoofdvenster(s); });
}

}  // namespace zindra::app::integratie
