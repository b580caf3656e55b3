// Everything the commit sends out of the process, behind narrow interfaces:
// events to the windows, system notifications, the menu-bar item, start at
// login and the sync's wake-up. The shell supplies the real ones; tests and
// the test host supply recording ones.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/toestand/menubalk_stand.hpp"

namespace zindra::app::basis {
class Afgifte;
}

namespace zindra::app::toestand {

// Events to every window. `payload` is the JSON text.
class Vensters {
public:
    virtual ~Vensters() = default;
    virtual void zend(std::string_view naam, const std::string& payload) = 0;
};

// System notifications; showing one may wait on the notification daemon.
class Meldingen {
public:
    virtual ~Meldingen() = default;
    // False, with the cause, when it could not be shown.
    virtual bool toon(const std::string& titel, const std::string& tekst, std::string& oorzaak) = 0;
};

// The menu-bar item: applies the differences between two states on the main
// thread.
class Menubalk {
public:
    virtual ~Menubalk() = default;
    virtual void pas_toe(const MenubalkStand& nieuw, const std::optional<MenubalkStand>& oud) = 0;
};

// Start at login: turns it on when it is off (and the copy may start at login
// at all). May wait on the system.
class Meestarten {
public:
    virtual ~Meestarten() = default;
    virtual void zet_aan() = 0;
    // Whether the entry may have been changed from outside since zet_aan last
    // ran (removed, or switched off by the desktop's own switch). Called by the
    // commit at every beat while the need lasts: cheap, never waits long.
    virtual bool veranderd() { return false; }
};

// The sync task's wake-up signal; never blocks.
class SyncWekker {
public:
    virtual ~SyncWekker() = default;
    virtual void wek() = 0;
};

// Who keeps the data file's text outside this process (the watchdog): told
// before each write of a new text. Never blocks.
class Bewaarkopie {
public:
    virtual ~Bewaarkopie() = default;
    virtual void bewaar(const std::filesystem::path& pad, std::span<const std::string_view> delen) = 0;
};

// What the commit reaches. Absent parts are skipped: before the shell has a
// menu-bar item or the sync client exists, the commit simply leaves them out.
// Work for windows and the menu bar goes through `snel`; notifications and
// start at login, which may hang on a daemon, through `traag`, so a slow
// notification never holds up the view model. Both may be the same.
struct Buitenwereld {
    Vensters* vensters = nullptr;
    Meldingen* meldingen = nullptr;
    Menubalk* menubalk = nullptr;
    Meestarten* meestarten = nullptr;
    SyncWekker* sync = nullptr;
    basis::Afgifte* snel = nullptr;
    basis::Afgifte* traag = nullptr;
    Bewaarkopie* bewaarkopie = nullptr;
};

}  // namespace zindra::app::toestand
