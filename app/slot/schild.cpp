/*
 * Ties the lock window to the target kept in the shared state: showing stores the target before it
 * touches the window, and taking back empties it before hiding. The floating flame's window only
 * follows a reading of that state.
 */
#include "app/slot/schild.hpp"

#include "app/toestand/klok.hpp"
#include "app/basis/log.hpp"
#include "app/integratie/vensters.hpp"

namespace zindra::app::slot {

namespace {
constexpr std::string_view doel_log = "zindra_lib::vensters";
}

void toon_schild(schil::Schil& s, toestand::Gedeeld& g, toestand::SchildDoel doel) {
    // Comes before the window is made or notified, so a window that fetches its state then finds
    // this target, not the previous one.
    g.zonder_vastleggen([&](toestand::Toestand& t) { t.schild = std::move(doel); });
    if (!s.bestaat("schild")) {
        if (auto r = s.bouw_venster(integratie::schild_instellingen()); !r) {
            basis::log_fout(doel_log, "slot-venster maken mislukt: {}", r.error());
            return;  // the target stays stored
        }
    }
    integratie::meld_schild(s);
    s.centreer("schild");
    s.toon("schild");
    s.focus("schild");
    s.zet_vooraan("schild");
}

// The exchange reads and clears the target in one step, so a repeated call finds none and brings
// nothing forward; the window is hidden even then.
void haal_app_terug(schil::Schil& s, toestand::Gedeeld& g, toestand::BedekteApp bedekt, const toestand::AppTerughaler& terughaler) {
    auto genomen = g.zonder_vastleggen([](toestand::Toestand& t) { return std::exchange(t.schild, std::nullopt); });
    if (s.bestaat("schild")) s.verberg("schild");
    if (bedekt != toestand::BedekteApp::NaarVoren || !genomen || !genomen->app || !terughaler) return;
    if (auto r = terughaler(*genomen->app); !r)
        basis::log_waarschuwing(doel_log, "{} terughalen mislukt: {}", genomen->app->naam, r.error());
}

void houd_mini_bij(schil::Schil& s, const toestand::Gedeeld& g) {
    bool gewenst = g.lees([&g](const toestand::Toestand& t) {
        return integratie::mini_gewenst(t.voorkeuren.zwevendeVlam, t.werkstaat.staat, [&g] { return toestand::klok_nu(g.context()); });
    });
    // Runs after the read has returned, with only the bool carried out of it.
    app::integratie::houd_mini_bij(s, gewenst);
}

}  // namespace zindra::app::slot
