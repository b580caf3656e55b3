// Merging a sync reply into this device's state, lock lists and ledger: which
// queued facts the group now holds, the group's figures, every section the
// service reports, and the credit, rounds and day counters rebuilt from the
// group's figures plus what is still queued. Never fails; no input or output.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kern/boek.hpp"
#include "kern/json.hpp"
#include "kern/staat.hpp"
#include "kern/sync_lezen.hpp"

namespace zindra::kern {

// What a sync round sent, kept by the client when it built the request.
struct Verzonden {
    std::vector<std::string> feiten;        // ids of the facts carried
    std::map<std::string, Json> registers;  // section values sent
    std::int64_t tijdperk = 0;              // the ledger's epoch at the time
    bool wis = false;                       // the request asked for the wipe
    std::map<std::string, std::int64_t> basisversies;  // the agreed version each section builds on
};

struct SamenvoegUitslag {
    // (section, writer of the service's value) for every section whose value
    // changed here, in section-name order.
    std::vector<std::pair<std::string, std::string>> gewijzigd;
    bool meer = false;  // run another round at once
};

// Works on the working record so that what the merge closes (a session under
// a lock mode that changed) reaches the commit with its message; facts it
// makes go straight into the ledger's queue, where the rebuilt sums see them.
SamenvoegUitslag voeg_samen(Boek& boek, const Verzonden& verzonden, const SyncAntwoord& antwoord, Werkstaat& ws,
                            Bureaublad& lijsten, Moment nu);

// The ledger of a device that left its group (unlike a fresh one, not inheems).
void leeg_boek(Boek& boek);

}  // namespace zindra::kern
