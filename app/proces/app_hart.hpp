// The application's state, commit and command environment, built once at
// start-up from the data file (or its backup, or a fresh document). What the
// commit sends out is given by the caller; absent parts are left out.
#pragma once

#include <memory>

#include "app/basis/afgifte.hpp"
#include "app/toestand/beeld.hpp"
#include "app/toestand/buitenwereld.hpp"
#include "app/basis/context.hpp"
#include "app/integratie/diensten.hpp"
#include "app/toestand/gedeeld.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "app/sync/sync_cel.hpp"
#include "app/toestand/vastleggen.hpp"
#include "app/opslag/versieboek.hpp"

namespace zindra::schil {
class Schil;
}

namespace zindra::app::basis {
class Looptijd;
}

namespace zindra::app::proces {

// Events to every window of the shell the owner lends; while it lends none
// (before the shell exists, once it stops) they are dropped: a page asks for
// the view model when it opens.
class SchilVensters final : public toestand::Vensters {
public:
    explicit SchilVensters(const integratie::Schiltoegang& schil) : schil_(schil) {}
    void zend(std::string_view naam, const std::string& payload) override;

private:
    const integratie::Schiltoegang& schil_;
};

class AppHart {
public:
    // Loads the data file from the user's folders. Nothing is written yet: a
    // second instance that only hands its arguments over must not write the
    // file; start-up runs the first tick and commit once it knows it is the
    // only instance. An unreadable file falls back as storage decides; null
    // only when the data folder is unknown (neither HOME nor XDG_DATA_HOME).
    // `versie` is the running version (empty: the default one).
    static std::unique_ptr<AppHart> laad(basis::Looptijd& looptijd, toestand::Buitenwereld wereld = {}, toestand::AppEigenschappen eig = {},
                                         std::string_view versie = {});

    basis::AppContext ctx;
    basis::AfgifteDraad snel{"zindra-afgifte"};
    basis::AfgifteDraad traag{"zindra-melding"};
    // The commit wakes the sync through it; start-up puts the client in.
    sync::SyncCel syncCel;
    toestand::AppVastlegger vastlegger;
    toestand::Gedeeld gedeeld;
    integratie::AppDiensten diensten;  // filled in once by the owner before the shell runs
    opdrachten::Opdrachtomgeving omgeving;
    opslag::Opstartnotities notities;  // for start-up's notices

private:
    AppHart(basis::Looptijd& looptijd, toestand::Buitenwereld wereld, toestand::AppEigenschappen eig, toestand::Toestand toestand);
};

}  // namespace zindra::app::proces
