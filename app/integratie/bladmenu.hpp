// The menu-bar item (on Linux a tray item): what its menu holds for a
// `MenubalkStand`, which parts change between two states, and what its lines
// do when chosen.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/toestand/buitenwereld.hpp"
#include "app/toestand/menubalk_stand.hpp"
#include "app/integratie/schil.hpp"

namespace zindra::app::toestand {
class Gedeeld;
}

namespace zindra::app::integratie {

// One line of the item's menu; an empty id is a separator.
struct BladRegel {
    std::string id;
    std::string tekst;
    bool aan = true;
    bool operator==(const BladRegel&) const = default;
};

// Top to bottom: status (disabled), separator, the action line when there is
// one (disabled for "nothing"), "Open Zindra", the update line when known,
// separator, and "Stop Zindra" or, disabled, why stopping must wait.
std::vector<BladRegel> bladmenu_regels(const toestand::MenubalkStand& s);

// What applying `nieuw` over `oud` touches. Only these three: a new title
// alone never rebuilds the menu.
struct BladWijziging {
    bool titel = false, tooltip = false, menu = false;
    bool operator==(const BladWijziging&) const = default;
};
BladWijziging blad_wijziging(const toestand::MenubalkStand& nieuw, const std::optional<toestand::MenubalkStand>& oud);

// The item as start-up builds it: with the flame icon, the tooltip "Zindra"
// and `bij_keuze` as the handler of its menu (called on the main thread with
// the chosen line's id).
class Bladitem : public toestand::Menubalk {
public:
    virtual std::expected<void, std::string> bouw(std::function<void(std::string)> bij_keuze) = 0;
};

// The menu's handler, on the main thread: only matches the id and starts the
// work on a short-lived thread. Unknown ids (the status line) are ignored.
void bij_bladmenu(schil::Schil& s, std::string_view id);

// The one-button flame control: light the flame at the hearth (not while an
// update installs), collect the reward when it waits; nothing while it burns
// or while strict chips drive it. Commits in every case.
void bladknop(toestand::Gedeeld& g);

// "Stop Zindra": refused with the reason shown, or an orderly exit.
void stop_via_blad(schil::Schil& s);

}  // namespace zindra::app::integratie
