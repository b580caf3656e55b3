// The sync ledger: what this device remembers of its group between two sync
// rounds. Kept in the application's state and saved in the data file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kern/json.hpp"
#include "kern/staat.hpp"

namespace zindra::kern {

struct Koppeling {
    std::string vuur;      // the group's identifier
    std::string apparaat;  // this device's identifier in the group
    std::string token;     // bearer token towards the sync service; a secret
    bool operator==(const Koppeling&) const = default;
};

struct Basis {
    std::int64_t v = 0;  // the section's version at the service
    Json w;              // the agreed value
    bool operator==(const Basis&) const = default;
};

struct Totalen {
    std::int64_t tegoed = 0;  // credit seconds
    std::int64_t rondes = 0;
    bool operator==(const Totalen&) const = default;
};

struct Apparaat {
    std::string id;
    std::string naam;
    std::string platform;
    std::int64_t gezien = 0;
    bool live = false;
    bool ik = false;
    bool operator==(const Apparaat&) const = default;
};

struct ServerStand {
    Totalen totalen;
    Dagen dagen;
    bool operator==(const ServerStand&) const = default;
};

struct Boek {
    std::optional<Koppeling> koppeling;
    std::int64_t versie = 0;
    std::int64_t tijdperk = 0;
    std::map<std::string, Basis> basis;
    std::map<std::string, Json> ruw;
    std::vector<Feit> wachtrij;
    ServerStand server;
    bool inheems = true;
    bool wisGepland = false;
    bool eersteSyncGedaan = false;
    std::vector<Apparaat> apparaten;
    OptMoment laatsteSync;
    std::int64_t klok = 0;
    bool operator==(const Boek&) const = default;
};

}  // namespace zindra::kern
