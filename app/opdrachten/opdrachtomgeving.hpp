// What a command body reaches: the runtime and the application's shared
// parts. One per application (one per device in a test that runs two); it
// lives as long as the process.
#pragma once

namespace zindra::app::toestand {
class Gedeeld;
struct AppEigenschappen;
}

namespace zindra::platform {
class Platform;
}

namespace zindra::app::basis {
class Looptijd;
}

namespace zindra::app::integratie {
struct AppDiensten;
}

namespace zindra::app::sync {
class SyncCel;
}

namespace zindra::app::bijwerken {
struct BijwerkApp;
}

namespace zindra::app::opdrachten {

// The updater as the commands reach it, lent by the process's owner for as
// long as it stands; the owner ends it only once no command runs.
class Bijwerktoegang {
public:
    virtual ~Bijwerktoegang() = default;
    virtual bijwerken::BijwerkApp* bijwerken() const = 0;
};

struct Opdrachtomgeving {
    basis::Looptijd& looptijd;
    toestand::Gedeeld& gedeeld;
    const toestand::AppEigenschappen& eigenschappen;
    // The shell and the desktop's facilities; absent in the test host.
    integratie::AppDiensten* diensten = nullptr;
    // The sync client, once start-up made it; none in tests without one.
    sync::SyncCel* sync = nullptr;
    platform::Platform* platform = nullptr;  // the desktop; none: its commands answer that there is none
    // The updater, lent by the process's owner; none where there is no
    // updater (no shell, the test host).
    const Bijwerktoegang* bijwerken = nullptr;
};

}  // namespace zindra::app::opdrachten
