// The application's state, commit and command environment, built once at
// start-up from the data file (or its backup, or a fresh document). What the
// commit sends out is given by the caller; absent parts are left out.
#pragma once

#include <memory>

#include "app/afgifte.hpp"
#include "app/beeld.hpp"
#include "app/buitenwereld.hpp"
#include "app/context.hpp"
#include "app/gedeeld.hpp"
#include "app/opdrachtomgeving.hpp"
#include "app/vastleggen.hpp"

namespace zindra::app {

class Looptijd;

class AppKern {
public:
    // Loads the data file from the user's folders and runs the first tick and
    // commit. Never fails: an unreadable file falls back as storage decides.
    static std::unique_ptr<AppKern> laad(Looptijd& looptijd, Buitenwereld wereld = {}, AppEigenschappen eig = {});

    AppContext ctx;
    AfgifteDraad snel{"zindra-afgifte"};
    AfgifteDraad traag{"zindra-melding"};
    AppVastlegger vastlegger;
    Gedeeld gedeeld;
    Opdrachtomgeving omgeving;

private:
    AppKern(Looptijd& looptijd, Buitenwereld wereld, AppEigenschappen eig, Toestand toestand);
};

}  // namespace zindra::app
