#include "app/toestand/gedeeld.hpp"

#include <algorithm>

#include "kern/kalender.hpp"
#include "kern/vlam.hpp"
#include "kern/zonelezing.hpp"

namespace zindra::app::toestand {

namespace {
thread_local Bewaarwacht* huidige_wacht = nullptr;
}

Bewaarwacht::Bewaarwacht() : buiten_(huidige_wacht) { huidige_wacht = this; }

Bewaarwacht::~Bewaarwacht() {
    huidige_wacht = buiten_;
    if (buiten_ && onbewaard_) buiten_->onbewaard_ = true;
}

void Bewaarwacht::meld_onbewaard() {
    if (huidige_wacht) huidige_wacht->onbewaard_ = true;
}

void Gedeeld::rond_af(kern::Moment nu) {
    Toestand& t = inhoud_->toestand;
    basis::AppContext& ctx = inhoud_->ctx;
    // After the operation, so a link or unlink made by it is seen by the tick
    // and the commit of the same pass.
    bool gekoppeld = t.boek.koppeling.has_value();
    t.werkstaat.gekoppeld = gekoppeld;
    ctx.gekoppeld.store(gekoppeld);
    if (!gekoppeld) ctx.klokVerschil.store(0);
    if (kern::tik(t.werkstaat, nu)) ++t.wijziging;
    t.onbewaard = false;
    inhoud_->vastlegger.leg_vast(t, nu);
    if (t.onbewaard) Bewaarwacht::meld_onbewaard();
}

void Gedeeld::tik() {
    std::unique_lock slot(inhoud_->slot);
    kern::EenZonelezing zone;  // the tick, the view and the menu bar each ask for local time
    std::uint64_t voor = inhoud_->toestand.wijziging;
    rond_af(klok_nu(inhoud_->ctx));
    // Most seconds find nothing due: no one is woken for those.
    if (inhoud_->toestand.wijziging == voor) return;
    slot.unlock();
    inhoud_->gewijzigd.notify_all();
}

bool Gedeeld::wacht_op_wijziging(std::uint64_t gezien, std::stop_token st, std::chrono::milliseconds duur) const {
    std::unique_lock slot(inhoud_->slot);
    return inhoud_->gewijzigd.wait_for(slot, st, duur, [&] { return inhoud_->toestand.wijziging != gezien; });
}

WaaromVast waarom_vast(const kern::Werkstaat& ws, kern::Moment nu) {
    const kern::Staat& s = ws.staat;
    if (s.phase == kern::Fase::Burning && s.roundEndsAt && nu < *s.roundEndsAt) return WaaromVast::Ronde;
    if (kern::kluis_is_dicht(s, nu, ws.tijdzone)) return WaaromVast::Kluis;
    return WaaromVast::Niets;
}

bool verzilver_plak_nu(Gedeeld& g) {
    return g.verander([](Toestand& t, kern::Moment nu) {
        auto uit = kern::verzilver_plak(t.werkstaat, nu);
        return std::holds_alternative<kern::plak::Geopend>(uit) || std::holds_alternative<kern::plak::AlOpen>(uit);
    });
}

bool ontsteek_nu(Gedeeld& g) {
    return g.verander([](Toestand& t, kern::Moment nu) {
        const kern::Staat& s = t.werkstaat.staat;
        bool chips_beslissen = !s.knownRoles.empty() && s.config.strictChips;
        return !chips_beslissen && t.bijwerken.stand != BijwerkStand::Installeren && kern::ontsteek(t.werkstaat, nu);
    });
}

bool annuleer_verzoek_bij_kluis(Gedeeld& g) {
    return g.verander([](Toestand& t, kern::Moment nu) {
        bool dicht = kern::kluis_is_dicht(t.werkstaat.staat, nu, t.werkstaat.tijdzone);
        if (dicht) t.verzoek.reset();
        return dicht;
    });
}

void zet_live_stand(Gedeeld& g, bool verbonden) {
    g.verander([verbonden](Toestand& t, kern::Moment) { t.liveVerbonden = verbonden; });
}

void vergeet_browsers(Gedeeld& g, const std::vector<std::string>& namen) {
    auto bekend = [&](const Toestand& t) {
        return std::any_of(namen.begin(), namen.end(), [&](const std::string& n) { return t.toestemmingNodig.contains(n); });
    };
    // Look first, so a guard round that has nothing to forget commits nothing;
    // the lock is not held between the look and the road.
    if (!g.lees(bekend)) return;
    g.verander([&](Toestand& t, kern::Moment) {
        for (const auto& n : namen) t.toestemmingNodig.erase(n);
    });
}

}  // namespace zindra::app::toestand
