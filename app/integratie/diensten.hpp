// What the application's commands reach beyond the shared state: the shell,
// start at login, the global shortcut and bringing a covered application back.
// Filled in once, before the shell runs its event loop, and never cleared:
// what may go while commands still run (the shell, the shortcut) is lent
// through the owner's Schiltoegang. Parts left empty (the test host, tests)
// are skipped by the commands that use them.
#pragma once

#include <expected>
#include <string>

#include "app/toestand/buitenwereld.hpp"
#include "app/toestand/toestand.hpp"

namespace zindra::schil {
class Schil;
}

namespace zindra::app::integratie {

class Bladitem;

// The desktop's start-at-login facility. Each operation may wait on the
// system; failures come back as the facility's own text.
class Meestartfaciliteit {
public:
    virtual ~Meestartfaciliteit() = default;
    virtual std::expected<bool, std::string> is_aan() = 0;
    virtual std::expected<void, std::string> zet_aan() = 0;
    virtual std::expected<void, std::string> zet_uit() = 0;
    // A cheap mark of the entry as it stands now (empty when it is absent),
    // which changes whenever anyone changes, replaces or removes it: to see,
    // without reading it, that it may need writing again.
    virtual std::string kenmerk() { return {}; }
};

// The one global shortcut (Control+Alt+F) that shows or hides the main window.
class Sneltoetsfaciliteit {
public:
    virtual ~Sneltoetsfaciliteit() = default;
    virtual bool geregistreerd() = 0;
    virtual std::expected<void, std::string> registreer() = 0;
    virtual std::expected<void, std::string> verwijder() = 0;
};

// The shell and the global shortcut as the subsystems reach them, lent by
// the process's owner: none before the owner built them and none from the
// moment it begins to stop, which only the owner decides. Callable from any
// thread.
class Schiltoegang {
public:
    virtual ~Schiltoegang() = default;
    virtual schil::Schil* schil() const = 0;
    virtual Sneltoetsfaciliteit* sneltoets() const = 0;
};

struct AppDiensten {
    const Schiltoegang* schil = nullptr;  // none: no shell and no shortcut
    Meestartfaciliteit* meestarten = nullptr;
    toestand::Meldingen* meldingen = nullptr;  // the same facility the commit uses
    Bladitem* blad = nullptr;        // the menu-bar item, built by start-up
    toestand::AppTerughaler terughaler;
    bool proef = false;  // a test copy never touches the shortcut
};

}  // namespace zindra::app::integratie
