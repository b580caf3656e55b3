// The program's three windows: the main window "hoofd", the floating flame
// "mini" and the lock window "schild". Their settings, making, showing and
// hiding, and the events "open" and "schild".
#pragma once
#include "app/integratie/schil.hpp"
#include "kern/staat.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

namespace zindra::app::integratie {

struct Maat {
    int breedte = 0, hoogte = 0;
    bool operator==(const Maat&) const = default;
};

// The main window's inner size for a primary monitor (1080 x 760 without one):
// the monitor in points less 32, between 440 x 640 and 1080 x 760.
Maat hoofdvenster_maat(const std::optional<schil::Monitor>& m);

// Where the floating flame goes, in physical pixels: the monitor's bottom right
// with a 20-point margin.
std::pair<std::int32_t, std::int32_t> mini_plek(const schil::Monitor& m);

schil::VensterInstellingen hoofd_instellingen(Maat maat, bool zichtbaar);
schil::VensterInstellingen mini_instellingen();
schil::VensterInstellingen schild_instellingen();

// Runs work that waits on the main thread off it, as one of the shell's tasks
// (app::basis::Taken): the shell's owner stops them and waits for them before the
// shell goes. The second form runs it after `duur`, unless the shell ends first.
void op_achtergrond(schil::Schil& s, std::string naam, std::function<void(std::stop_token)> werk);
void op_achtergrond_na(schil::Schil& s, std::string naam, std::chrono::milliseconds duur,
                       std::function<void(std::stop_token)> werk);

// The program's presence among the running applications follows the main
// window: shown, it has the desktop's taskbar entry (and the application menu,
// which lives in the window); hidden, the menu-bar item alone. A desktop with a
// Dock sets an activation policy for that; here a window's taskbar entry comes
// and goes with the window itself, so showing and hiding "hoofd" is all of it.
std::expected<void, std::string> bouw_hoofdvenster(schil::Schil& s, bool zichtbaar);
void toon_hoofdvenster(schil::Schil& s);
// For callbacks on the main thread: shows the main window from one of the shell's tasks.
void toon_hoofdvenster_apart(schil::Schil& s);
void verberg_hoofdvenster(schil::Schil& s);

// Whether the desktop shows tray items, and whether they can carry the time,
// as the shell finds it: kept for the close request and, when the shell has
// the shared state, for the view model (which then gets a commit).
void zet_systeemvak(schil::Schil& s, bool aanwezig, bool tijd = true);

// A close request: the main window only hides (on a desktop without a tray it
// is minimised, so the user keeps a way back); the others close. True when
// the close is prevented.
bool bij_sluitverzoek(schil::Schil& s, std::string_view label);

// Shows the main window at a screen, with an optional action, through "open".
void open_hoofdvenster_op(schil::Schil& s, std::string_view scherm, std::optional<std::string_view> actie);

// An in-app message to every window ("bericht"); a failure to send is ignored.
void toon_bericht(schil::Schil& s, std::string_view tekst, std::string_view stijl);

// Tells the lock window to fetch its state again.
void meld_schild(schil::Schil& s);

// Should the flame float now? Only while the preference is on and a round
// burns towards an end that lies ahead; the clock is read only then.
bool mini_gewenst(bool zwevende_vlam, const kern::Staat& staat, const std::function<kern::Moment()>& klok_nu);

// Makes the floating flame's visibility match `gewenst`; nothing happens while
// it does not change. Making the window never activates the program.
void houd_mini_bij(schil::Schil& s, bool gewenst);

// The main window's progress for a burning round: 0..100, or -1 for none.
std::int64_t voortgang_procent(const kern::Staat& staat, kern::Moment nu);

}  // namespace zindra::app::integratie
