// Everything the running application changes, kept under the one lock of
// Gedeeld: the core's working record, the sync ledger, the lock lists, this
// computer's preferences and the application's own marks and flags.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/opslag/bestand.hpp"
#include "app/basis/context.hpp"
#include "app/opslag/opslag.hpp"
#include "app/toestand/dagen_tekst.hpp"
#include "app/toestand/tekstdeel.hpp"
#include "kern/boek.hpp"
#include "kern/browsersoort.hpp"
#include "kern/staat.hpp"

namespace zindra::app::toestand {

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

// Why the lock window is up. The numbers are the guard's own codes; 3 is
// never raised.
enum class SchildReden : std::uint8_t {
    GeenToestemming = 0,  // the program may not read the browser
    Onleesbaar = 1,       // the browser cannot be read
    AppOpSlot = 2,        // a locked application (also the preview)
    PaginaBleef = 4,      // a browser kept showing a locked page
};

// What the lock window covers while it is up.
struct SchildDoel {
    struct App {
        std::string id;  // application id; may be empty
        std::string naam;
        std::int32_t pid = 0;
        kern::BrowserSoort soort = kern::BrowserSoort::Geen;
        bool operator==(const App&) const = default;
    };
    std::string doelwit;  // the name shown
    std::optional<App> app;
    kern::Moment sinds = 0;
    bool vangnet = false;    // the block concerns the safety net
    bool voorbeeld = false;  // a preview, left alone by the guard
    SchildReden reden = SchildReden::GeenToestemming;
    bool operator==(const SchildDoel&) const = default;
};

// What becomes of the covered application when the lock window goes.
enum class BedekteApp : std::uint8_t { Blijft, NaarVoren };

// Brings a covered application forward; the platform layer supplies it.
using AppTerughaler = std::function<std::expected<void, std::string>(const SchildDoel::App&)>;

enum class SyncStand : std::uint8_t { Mislukt = 0, Bij = 1, NogNiet = 2 };

struct Toestand {
    kern::Werkstaat werkstaat;
    kern::Boek boek;
    kern::Bureaublad bureaublad;
    opslag::Voorkeuren voorkeuren;
    Bijwerken bijwerken;
    opslag::Paden paden;
    // Bumped by every pass of the change road that may have changed what is
    // stored or shown; a pass of the clock whose tick found nothing due leaves
    // it. The commit keeps what it built against it.
    std::uint64_t wijziging = 0;
    // Set by each commit: the state this pass left is not on disk (its write
    // failed). A command whose pass this was must not answer ok.
    bool onbewaard = false;
    std::optional<Antwoord> verzoek;
    std::optional<SchildDoel> schild;
    // Browsers the guard could not read for want of permission: lower-cased
    // identifier to name.
    std::map<std::string, std::string> toestemmingNodig;
    kern::Moment vangnetGewekt = 0;
    std::uint16_t slotPoort = 0;
    bool liveVerbonden = false;
    bool meestartenGezet = false;
    SyncStand syncStand = SyncStand::NogNiet;
};

// The state at start-up, taken apart from the loaded document.
Toestand toestand_uit(opslag::Bestand bestand, opslag::Paden paden);
// The same for a completed load, with the clock's offset and link flag
// restored from the stored ledger.
Toestand start_toestand(opslag::Geladen geladen, basis::AppContext& ctx);
// The document the commit writes.
opslag::Bestand bestand_van(const Toestand& t);
// Its text, written straight from the state without copying it.
std::string opslag_tekst(const Toestand& t);

// The same text for the commit, built from what changed: the parts that grow
// with what is stored (the days, the lock lists, the agreed sections, the
// server's days) are kept as text while they stay equal, and the small rest is
// written around them.
class OpslagTekst {
public:
    // Brings the text up to the state; true when it differs from the text of
    // the previous call (the first call always counts as a difference).
    bool ververs(const Toestand& t);
    // The text as the pieces it is made of, in order, pointing into the kept
    // parts (a long history is written from where it lies, never copied into
    // one text); valid until the next ververs.
    std::span<const std::string_view> delen();
    // The whole text in one piece.
    std::string tekst();

private:
    DagenTekst stats_{DagVolgorde::Opslag}, serverDagen_{DagVolgorde::Opslag};
    Tekstdeel<kern::Bureaublad> bureaublad_;
    Tekstdeel<std::map<std::string, kern::Basis>> basis_;
    Skelet skelet_, vorigSkelet_;
    bool gebouwd_ = false;
    // Gathered when asked for: a change that leaves the text equal pays nothing.
    std::vector<std::string_view> delen_;
    bool delenGeldig_ = false;
};

}  // namespace zindra::app::toestand
