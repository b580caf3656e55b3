// The application menu: the program's own entries in the shell's terms, and
// what choosing one of them does.
#pragma once

#include <string_view>
#include <vector>

#include "app/integratie/schil.hpp"

namespace zindra::app::integratie {

// "Zindra", "Bewerken", "Weergave" and "Venster", with the screens under
// "Weergave" at CmdOrCtrl+1 to 5 and the settings at CmdOrCtrl+,.
std::vector<schil::MenuGroep> appmenu_groepen();

// Installs the menu with `bij_menu` as its handler.
void bouw_menubalk(schil::Schil& s);

// On the main thread: "voorkeuren" opens the settings, "scherm:NAME" that
// screen, "verberg" hides the main window; the work runs on a new thread.
// Other ids are ignored.
void bij_menu(schil::Schil& s, std::string_view id);

}  // namespace zindra::app::integratie
