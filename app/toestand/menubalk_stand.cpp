/*
 * Works out what the menu-bar item says and offers, and remembers the last result so that an equal
 * one can be skipped. bereken_menubalk only reads the state and fills a fresh MenubalkStand from
 * it. The status step comes first, because the countdown title and the tooltip build on what it
 * left in m.
 */
#include "app/toestand/menubalk_stand.hpp"

#include "app/toestand/beeld.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/basis/log.hpp"
#include "app/toestand/toestand.hpp"
#include "kern/reken.hpp"
#include "kern/slottekst.hpp"

namespace zindra::app::toestand {

std::optional<std::optional<MenubalkStand>> MenubalkGeheugen::vervang(const MenubalkStand& nieuw) {
    std::lock_guard s(slot_);
    if (stand_ && *stand_ == nieuw) return std::nullopt;
    std::optional<MenubalkStand> oud = std::move(stand_);
    stand_ = nieuw;
    // The outer optional is filled even when oud is empty, so a first call reads as a change
    // without a previous state, not as no change.
    return std::optional<std::optional<MenubalkStand>>(std::in_place, std::move(oud));
}

std::optional<MenubalkStand> MenubalkGeheugen::huidig() const {
    std::lock_guard s(slot_);
    return stand_;
}

MenubalkStand bereken_menubalk(const Toestand& t, std::int64_t nu, const AppEigenschappen& eig) {
    using kern::Fase;
    const auto& s = t.werkstaat.staat;
    const auto& tz = t.werkstaat.tijdzone;
    MenubalkStand m;
    // Once the end has passed, the round no longer counts as burning here even if the phase still
    // says so: the status falls through to the pause, scroll or waiting texts and no countdown
    // runs.
    bool brandt = s.phase == Fase::Burning && s.roundEndsAt && nu < *s.roundEndsAt;
    if (brandt) {
        std::int64_t over = kern::min_sat(*s.roundEndsAt, nu);
        m.status = basis::vul("De vlam brandt · nog {}", kern::duur_tekst(over / 1000, kern::Afronden::Omhoog));
        m.aftellen = true;
    } else if (s.phase == Fase::AwaitingHearth) {
        m.status = "Ronde klaar · je beloning wacht";
    } else if (s.pauseEndsAt && nu < *s.pauseEndsAt) {
        m.status = basis::vul("Pauze tot {}", kern::moment_tekst(*s.pauseEndsAt, nu, tz));
    } else if (s.scrollEndsAt && nu < *s.scrollEndsAt) {
        m.status = basis::vul("Het slot is open tot {}", kern::moment_tekst(*s.scrollEndsAt, nu, tz));
    } else if (s.config.slotModus == kern::SlotModus::Schema || s.tegoedSeconds <= 59) {
        // Less than a whole minute of credit is not named; under a schedule the credit is left out
        // whatever it is.
        m.status = "De vlam wacht op jou";
    } else {
        m.status = basis::vul("De vlam wacht · {} tegoed", kern::duur_tekst(s.tegoedSeconds, kern::Afronden::Omlaag));
    }

    // With no known roles the chip rule does not apply here, so the button keeps its action.
    bool chips = s.config.strictChips && !s.knownRoles.empty();
    switch (s.phase) {
        case Fase::AtHearth:
        case Fase::Carried:
            m.knop = chips ? "Tik je chip met je telefoon" : basis::vul("Ontsteek de vlam · {} min", s.config.focusMinutes);
            m.knopSoort = chips ? KnopSoort::Niets : KnopSoort::Ontsteek;
            break;
        case Fase::Burning:
            m.knopSoort = KnopSoort::Niets;
            break;
        case Fase::AwaitingHearth:
            m.knop = chips ? "Tik je chip met je telefoon" : "Haal je beloning op";
            m.knopSoort = chips ? KnopSoort::Niets : KnopSoort::HaalBinnen;
            break;
    }

    // aftellen is set only where roundEndsAt holds a moment after nu, which is what lets the lines
    // below dereference it.
    if (m.aftellen && t.voorkeuren.tijdInMenubalk) {
        // Whole seconds to the end, rounded up: 0.5 s left reads 0:01.
        std::int64_t ms = kern::min_sat(*s.roundEndsAt, nu);
        // For example 61200 ms gives 61 + 1 = 62 seconds, shown as 1:02. Minutes are not carried
        // into hours: 3600000 ms reads 60:00.
        std::int64_t sec = ms / 1000 + (ms % 1000 > 0 ? 1 : 0);
        std::int64_t rest = sec % 60;
        m.titel = basis::vul("{}:{}{}", sec / 60, rest < 10 ? "0" : "", rest);
    }

    m.tooltip = basis::vul("Zindra · {}", m.status);

    switch (waarom_vast(t.werkstaat, nu)) {
        case WaaromVast::Ronde: m.stop = "Stoppen kan na je ronde"; break;
        case WaaromVast::Kluis: m.stop = "Stoppen kan als de kluis open is"; break;
        default: break;
    }

    const auto& b = t.bijwerken;
    // The check on b.versie must stay in this condition, since both texts dereference it.
    if ((b.stand == BijwerkStand::Beschikbaar || b.stand == BijwerkStand::Klaar) && eig.kanBijwerken && b.versie)
        m.bijwerken = eig.bundelSchrijfbaar ? basis::vul("Werk bij naar versie {}…", *b.versie)
                                            : basis::vul("Versie {} staat klaar…", *b.versie);
    return m;
}

}  // namespace zindra::app::toestand
