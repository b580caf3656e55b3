// The application's start-up and its run events, as far as the shell, the log
// and the watchdog go. Later steps (state, data file, servers, sync) hook in
// between as they arrive.
#pragma once
#include "app/integratie/schil.hpp"
#include "app/proces/startopties.hpp"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zindra::app::opdrachten {
struct Opdrachtomgeving;
}

namespace zindra::app::proces {

class Procesdiensten;
class Waakhond;

// Runs once on the main thread while the shell builds the application. The
// options are consumed: their activation hold is released at the end, or when
// they are dropped on a failure. What it starts goes to `d`.
std::expected<void, std::string> zet_app_op(Procesdiensten& d, StartOpties opties);

// The shell's run events: the exit tells the watchdog to stay away, when it
// came through stop() (a quit the quit guard allowed, the menu's stop,
// stop_app, an update) or at the end of the session; any other end is a crash
// and the process ends at once, for the watchdog to bring it back. An exit
// the shell asks for by itself is prevented; reopening shows the main window.
// `hond` is the watchdog record; one that start-up did not take on yet hears
// nothing, so a failed start is tried again.
void bij_app_gebeurtenis(schil::Schil& s, Waakhond* hond, schil::RunGebeurtenis& g);

// A second start of the program: the main window comes up unless it was a
// hidden start (the watchdog, start at login).
void bij_tweede_start(schil::Schil& s, const std::vector<std::string>& args);

// The desktop announced the end of the session (its session manager's
// query-end, logind's PrepareForShutdown): a SIGTERM from now on is part of it.
void meld_sessie_einde();

// SIGTERM or SIGINT: at the end of the session an orderly stop (the watchdog
// is told "stop"); any other is handled like a crash: the process ends by the
// signal without telling the watchdog, which brings the program back. Nothing
// is lost: every change was written when it was made.
void bij_beeindiging(schil::Schil& s, int signaal);

// Hands the pages' commands to the dispatcher; `omgeving` outlives the shell.
std::function<void(schil::Aanroep)> opdracht_afhandelaar(const opdrachten::Opdrachtomgeving& omgeving);

// The handlers above, wired to the process's services; the shell may call
// them once `d` is whole.
schil::Afhandelaars app_afhandelaars(Procesdiensten& d);

}  // namespace zindra::app::proces
