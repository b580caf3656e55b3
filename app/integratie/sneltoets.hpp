// The global shortcut that shows or hides the main window from anywhere.
#pragma once

#include "app/integratie/diensten.hpp"
#include "app/integratie/schil.hpp"

namespace zindra::app::integratie {

// Makes the registration match `aan`; a test copy leaves it alone. A failure
// costs a warning: the preference keeps the user's choice.
void zet_sneltoets(Sneltoetsfaciliteit* f, bool aan, bool proef);

// The shortcut's action: hide the main window when it is in front, else bring
// it forward. Waits on the shell's answers: not for the main thread.
void wissel_hoofdvenster(schil::Schil& s);

// A press of the shortcut, on the main thread: the toggle runs as one of the
// shell's tasks, as it waits on the main thread.
void bij_sneltoets(schil::Schil& s);

}  // namespace zindra::app::integratie
