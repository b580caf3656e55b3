// The desktop the application drives: the platform layer of this computer,
// unless a test hands its own simulated desktop to the command environment.
#pragma once

#include "app/toestand/toestand.hpp"
#include "platform/platform.hpp"

namespace zindra::app::bureaublad {

// This computer's desktop, its records going to the program's log.
platform::Platform& systeem_bureau();
// Brings a covered application forward again: the same process when it still
// runs, else the first running copy of its identifier.
toestand::AppTerughaler terughaler_van(platform::Platform& p);
// The platform's records in the program's log.
void log_platform(platform::LogNiveau n, std::string_view doel, const std::string& tekst);

}  // namespace zindra::app::bureaublad
