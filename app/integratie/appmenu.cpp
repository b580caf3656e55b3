/*
 * Builds the application menu as plain data and acts on the chosen entries. appmenu_groepen makes
 * the groups, bouw_menubalk hands them to the shell, and bij_menu turns a chosen id into hiding
 * the main window or opening it on a screen. The id strings are the only link between the two
 * halves, so an id changed in one must change in the other; "standaard:" ids get no action in
 * bij_menu.
 */
#include "app/integratie/appmenu.hpp"

#include <array>
#include <string>
#include <utility>

#include "app/integratie/vensters.hpp"

namespace zindra::app::integratie {

namespace {

// The program's screens: name and label, in this order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> schermen{{
    {"vlam", "Vlam"}, {"slot", "Slot"}, {"inzichten", "Inzichten"}, {"apparaten", "Apparaten"},
    {"instellingen", "Instellingen"}}};

// One default-constructed entry, copied wherever a group needs a dividing line.
const schil::MenuRegel scheiding{};

}  // namespace

std::vector<schil::MenuGroep> appmenu_groepen() {
    // Hiding other applications and showing them all has no counterpart on
    // this desktop: those two entries are left out.
    schil::MenuGroep zindra{"Zindra",
                            {{"standaard:over", "Over Zindra", ""},
                             scheiding,
                             {"voorkeuren", "Instellingen…", "CmdOrCtrl+,"},
                             scheiding,
                             {"verberg", "Verberg Zindra", ""},
                             scheiding,
                             {"standaard:stop", "Stop Zindra", ""}}};
    schil::MenuGroep bewerken{"Bewerken",
                              {{"standaard:herstel", "Herstel", "CmdOrCtrl+Z"},
                               {"standaard:opnieuw", "Opnieuw", "CmdOrCtrl+Shift+Z"},
                               scheiding,
                               {"standaard:knip", "Knip", "CmdOrCtrl+X"},
                               {"standaard:kopieer", "Kopieer", "CmdOrCtrl+C"},
                               {"standaard:plak", "Plak", "CmdOrCtrl+V"},
                               {"standaard:alles", "Selecteer alles", "CmdOrCtrl+A"}}};
    // The screen entries follow from the position in schermen: index 0 gives "scherm:vlam" with
    // CmdOrCtrl+1, index 4 gives "scherm:instellingen" with CmdOrCtrl+5. Reordering the array
    // therefore also moves the shortcuts.
    schil::MenuGroep weergave{"Weergave", {}};
    for (std::size_t i = 0; i < schermen.size(); ++i)
        weergave.regels.push_back({"scherm:" + std::string(schermen[i].first), std::string(schermen[i].second),
                                   "CmdOrCtrl+" + std::to_string(i + 1)});
    weergave.regels.push_back(scheiding);
    weergave.regels.push_back({"standaard:schermvullend", "Schermvullende weergave", "F11"});
    schil::MenuGroep venster{"Venster",
                             {{"standaard:minimaliseer", "Minimaliseer", ""},
                              {"standaard:vergroot", "Vergroot/verklein", ""},
                              scheiding,
                              {"standaard:sluit", "Sluit venster", "CmdOrCtrl+W"}}};
    return {zindra, bewerken, weergave, venster};
}

void bouw_menubalk(schil::Schil& s) {
    // The handler holds a reference to the shell, so it must not be called once the shell is gone.
    s.zet_appmenu(appmenu_groepen(), [&s](std::string_view id) { bij_menu(s, id); });
}

void bij_menu(schil::Schil& s, std::string_view id) {
    if (id == "verberg") {
        op_achtergrond(s, "zindra-venster", [&s](std::stop_token) { verberg_hoofdvenster(s); });
        return;
    }
    // An owned string, because id is only a view and the thread started below may run after this
    // call has returned. Dropping the seven characters of "scherm:" turns "scherm:slot" into
    // "slot"; the name is not checked against schermen here.
    std::string scherm;
    if (id == "voorkeuren") scherm = "instellingen";
    else if (id.starts_with("scherm:")) scherm = id.substr(7);
    else return;
    op_achtergrond(s, "zindra-venster", [&s, scherm](std::stop_token) { open_hoofdvenster_op(s, scherm, std::nullopt); });
}

}  // namespace zindra::app::integratie
