// What the application's commands reach beyond the shared state: the shell,
// start at login, the global shortcut and bringing a covered application back.
// Filled in once, before the shell runs its event loop; parts left empty (the
// test host, tests) are skipped by the commands that use them.
#pragma once

#include <atomic>
#include <expected>
#include <string>

#include "app/toestand/buitenwereld.hpp"
#include "app/toestand/toestand.hpp"

namespace zindra::schil {
class Schil;
}

namespace zindra::app::bureaublad {

class Bladitem;

// The desktop's start-at-login facility. Each operation may wait on the
// system; failures come back as the facility's own text.
class Meestartfaciliteit {
public:
    virtual ~Meestartfaciliteit() = default;
    virtual std::expected<bool, std::string> is_aan() = 0;
    virtual std::expected<void, std::string> zet_aan() = 0;
    virtual std::expected<void, std::string> zet_uit() = 0;
};

// The one global shortcut (Control+Alt+F) that shows or hides the main window.
class Sneltoetsfaciliteit {
public:
    virtual ~Sneltoetsfaciliteit() = default;
    virtual bool geregistreerd() = 0;
    virtual std::expected<void, std::string> registreer() = 0;
    virtual std::expected<void, std::string> verwijder() = 0;
};

struct AppDiensten {
    std::atomic<schil::Schil*> schil{nullptr};  // cleared when the shell ends
    Meestartfaciliteit* meestarten = nullptr;
    Sneltoetsfaciliteit* sneltoets = nullptr;
    toestand::Meldingen* meldingen = nullptr;  // the same facility the commit uses
    Bladitem* blad = nullptr;        // the menu-bar item, built by start-up
    toestand::AppTerughaler terughaler;
    bool proef = false;  // a test copy never touches the shortcut
};

}  // namespace zindra::app::bureaublad
