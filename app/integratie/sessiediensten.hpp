// The desktop the application drives: the platform layer of this computer,
// made by the process's owner and handed on from there.
#pragma once

#include "app/toestand/toestand.hpp"
#include "platform/linux/sessiediensten.hpp"
#include "platform/platform.hpp"

#include <memory>

namespace zindra::app::integratie {

// This computer's desktop, its records going to the program's log: starts the
// desktop service and waits for its hello. The process's owner keeps it.
std::unique_ptr<platform::linuxos::Sessiediensten> systeem_sessiediensten();
// Brings a covered application forward again: the same process when it still
// runs, else the first running copy of its identifier.
toestand::AppTerughaler terughaler_van(platform::Platform& p);
// The platform's records in the program's log.
void log_platform(platform::LogNiveau n, std::string_view doel, const std::string& tekst);

}  // namespace zindra::app::integratie
