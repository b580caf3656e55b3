// Everything the running application changes, kept under the one lock of
// Gedeeld: the core's working record, the sync ledger, the lock lists, this
// computer's preferences and the application's own marks and flags.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/opslag/bestand.hpp"
#include "app/basis/context.hpp"
#include "app/opslag/opslag.hpp"
#include "kern/boek.hpp"
#include "kern/staat.hpp"

namespace zindra::app {

// The update state word.
enum class BijwerkStand : std::uint8_t {
    Onbekend = 0,
    Zoekt = 1,
    Bij = 2,
    Beschikbaar = 3,
    Ophalen = 4,
    Klaar = 5,
    Installeren = 6,  // while installing, no round is lit
};

struct Bijwerken {
    BijwerkStand stand = BijwerkStand::Onbekend;
    std::optional<std::string> versie;   // the newer version known
    std::optional<std::string> nieuw;    // its release notes
    std::optional<std::int64_t> procent;  // download percentage
    std::optional<std::string> fout;     // the last failure
    kern::OptMoment gekeken;             // the last successful check
    bool operator==(const Bijwerken&) const = default;
};

// A pending request to join another group.
struct Antwoord {
    std::string code;
    std::string geheim;  // a secret: never logged, never in the view model
    kern::Moment verloopt = 0;
    bool operator==(const Antwoord&) const = default;
};

// What the lock window covers while it is up.
struct SchildDoel {
    struct App {
        std::string id;  // bundle identifier; may be empty
        std::string naam;
        std::int32_t pid = 0;
        std::uint8_t soort = 0;
        bool operator==(const App&) const = default;
    };
    std::string doelwit;  // the name shown
    std::optional<App> app;
    kern::Moment sinds = 0;
    bool vangnet = false;    // the block concerns the safety net
    bool voorbeeld = false;  // a preview, left alone by the guard
    std::uint8_t reden = 0;  // 0 may not read, 1 cannot read, 2 locked app, 4 keeps showing a locked page
    bool operator==(const SchildDoel&) const = default;
};

// Brings a covered application forward; the platform layer supplies it.
using AppTerughaler = std::function<std::expected<void, std::string>(const SchildDoel::App&)>;

enum SyncStand : std::uint8_t { sync_mislukt = 0, sync_bij = 1, sync_nog_niet = 2 };

struct Toestand {
    kern::Werkstaat werkstaat;
    kern::Boek boek;
    kern::Bureaublad bureaublad;
    Voorkeuren voorkeuren;
    Bijwerken bijwerken;
    Paden paden;
    std::string laatsteBeeld;   // last view-model text sent
    std::string laatsteOpslag;  // last data-file text written
    std::optional<Antwoord> verzoek;
    std::optional<SchildDoel> schild;
    // Browsers the guard could not read for want of permission: lower-cased
    // identifier to name.
    std::map<std::string, std::string> toestemmingNodig;
    kern::Moment vangnetGewekt = 0;
    std::uint16_t slotPoort = 0;
    bool liveVerbonden = false;
    bool meestartenGezet = false;
    std::uint8_t syncStand = sync_nog_niet;
};

// The state at start-up, taken apart from the loaded document.
Toestand toestand_uit(Bestand bestand, Paden paden);
// The same for a completed load, with the clock's offset and link flag
// restored from the stored ledger.
Toestand start_toestand(Geladen geladen, AppContext& ctx);
// The document the commit writes.
Bestand bestand_van(const Toestand& t);
// Its text, written straight from the state without copying it.
std::string opslag_tekst(const Toestand& t);

}  // namespace zindra::app
