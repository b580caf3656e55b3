// The core records: the state of the flame and the lock, the working record
// every core operation takes, and the small enumerations around them. Plain
// values; copies are deep.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kern/dagen.hpp"

namespace zindra::kern {

using Moment = std::int64_t;  // ms since the Unix epoch
using OptMoment = std::optional<Moment>;

enum class Fase : std::uint8_t { AtHearth = 0, Carried = 1, Burning = 2, AwaitingHearth = 3 };

// Earn mode: counted rounds earn credit that opens the lock. Schedule mode:
// the lock follows weekly opening windows and a key is the way out.
enum class SlotModus : std::uint8_t { Verdienen = 0, Schema = 1 };

enum class Uitweg : std::uint8_t { Sommen = 0, Streng = 1, Kluis = 2 };

struct Tijdvak {
    std::string id;
    std::set<std::uint8_t> dagen;  // 1 = Sunday ... 7 = Saturday
    std::int64_t startMinuut = 0;
    std::int64_t eindMinuut = 0;
    bool operator==(const Tijdvak&) const = default;
};

struct Configuratie {
    std::int64_t focusMinutes = 25;
    std::int64_t shortBreakMinutes = 5;
    std::int64_t longBreakMinutes = 15;
    std::int64_t earnMinutes = 10;
    std::int64_t dailyGoal = 4;
    bool strictChips = false;
    SlotModus slotModus = SlotModus::Verdienen;
    std::vector<Tijdvak> tijdvakken;
    Uitweg uitweg = Uitweg::Sommen;
    std::int64_t sleutelMinuten = 5;
    bool vangnet = false;
    bool operator==(const Configuratie&) const = default;
};

// The same six counters as the change one fact makes to a day, and as the
// sync service's day sums (whose short wire keys r, a, f, e, s, sl stay in
// the readers and writers).
using DagSom = DagStats;

struct Staat {
    Fase phase = Fase::AtHearth;
    OptMoment pauseEndsAt;
    OptMoment roundStartedAt;
    OptMoment roundEndsAt;
    OptMoment scrollStartedAt;
    OptMoment scrollEndsAt;
    std::int64_t streak = 0;
    std::int64_t tegoedSeconds = 0;
    std::int64_t totalRounds = 0;
    Dagen stats;
    std::set<std::string> knownRoles;
    Configuratie config;
    std::optional<std::string> lastGoalCelebrationDay;
    OptMoment volgendeSleutelVanaf;
    OptMoment vangnetUitVanaf;
    OptMoment laatsteRondeStart;
    std::vector<Moment> rondesGezien;
    std::vector<Moment> sessiesGezien;
    bool operator==(const Staat&) const = default;
};

struct Feit {
    std::string id;
    std::optional<std::string> dag;
    DagSom som;
    std::int64_t tg = 0;
    std::int64_t tt = 0;
    bool operator==(const Feit&) const = default;
};

enum class BerichtStijl : std::uint8_t { Info = 0, Succes = 1, Waarschuwing = 2 };

struct Bericht {
    std::string tekst;
    BerichtStijl stijl = BerichtStijl::Info;
    bool operator==(const Bericht&) const = default;
};

struct Feest {
    std::int64_t rondesVandaag = 0;
    std::int64_t doel = 0;
    std::int64_t verdiendeMinuten = 0;
    bool doelGehaald = false;
    bool langePauze = false;
    bool operator==(const Feest&) const = default;
};

// What a notification is about: a round's end, scroll time or a key running
// out, the flame's rest.
enum class MeldingSoort : std::uint8_t { Ronde = 0, Scroll = 1, Pauze = 2 };

struct Melding {
    std::string titel;
    std::string tekst;
    MeldingSoort soort = MeldingSoort::Ronde;
    bool operator==(const Melding&) const = default;
};

struct SchoneLei {
    bool operator==(const SchoneLei&) const = default;
};

using Gevolg = std::variant<Bericht, Feest, Melding, SchoneLei>;

struct Tijdzone {
    enum class Modus : std::int32_t { Lokaal = 0, VastVerschil = 1 };
    Modus modus = Modus::Lokaal;
    std::int32_t verschil = 0;  // seconds east of UTC, VastVerschil only
    bool operator==(const Tijdzone&) const = default;

    static Tijdzone lokaal() { return {}; }
    static Tijdzone vast(std::int32_t seconden) { return {Modus::VastVerschil, seconden}; }
};

class Bron;

struct Werkstaat {
    Staat staat;
    std::vector<Gevolg> gevolgen;
    std::vector<Feit> feiten;
    Tijdzone tijdzone;
    bool gekoppeld = false;
    // Randomness for fact names whose start moment is unknown (kern/bron.hpp).
    // Shared by copies; the application always sets one.
    std::shared_ptr<Bron> bron;
};

struct AppRef {
    std::string id;
    std::string naam;
    bool operator==(const AppRef&) const = default;
};

struct Bureaublad {
    std::vector<std::string> sites;
    std::vector<AppRef> macos;
    std::vector<AppRef> windows;
    std::vector<AppRef> linux;  // desktop-file ids
    bool operator==(const Bureaublad&) const = default;
};

// Why the lock is closed at a moment.
namespace slotstand {
struct Gesloten {
    OptMoment open;  // the next window's start, when there is one
    bool operator==(const Gesloten&) const = default;
};
struct Altijd {
    bool operator==(const Altijd&) const = default;
};
struct Ronde {
    Moment tot = 0;
    bool operator==(const Ronde&) const = default;
};
struct Open {
    bool operator==(const Open&) const = default;
};
}  // namespace slotstand
using SlotStand = std::variant<slotstand::Gesloten, slotstand::Altijd, slotstand::Ronde, slotstand::Open>;

// What stands between the user and a key.
namespace blokkade {
struct Kluis {
    bool operator==(const Kluis&) const = default;
};
struct VlamBrandt {
    bool operator==(const VlamBrandt&) const = default;
};
struct Wachten {
    Moment tot = 0;
    bool operator==(const Wachten&) const = default;
};
struct NietNodig {
    bool operator==(const NietNodig&) const = default;
};
struct Geen {
    bool operator==(const Geen&) const = default;
};
}  // namespace blokkade
using SleutelBlokkade =
    std::variant<blokkade::Kluis, blokkade::VlamBrandt, blokkade::Wachten, blokkade::NietNodig, blokkade::Geen>;

namespace plak {
struct Geopend {
    Moment tot = 0;
    std::int64_t seconden = 0;
    bool operator==(const Geopend&) const = default;
};
struct AlOpen {
    Moment tot = 0;
    bool operator==(const AlOpen&) const = default;
};
struct VlamBrandt {
    bool operator==(const VlamBrandt&) const = default;
};
struct Niets {
    bool operator==(const Niets&) const = default;
};
}  // namespace plak
using PlakUitslag = std::variant<plak::Geopend, plak::AlOpen, plak::VlamBrandt, plak::Niets>;

// Words of the enumerations as the data file, the sync and the view model write them.
const char* fase_woord(Fase f);
const char* uitweg_woord(Uitweg u);
const char* slotmodus_woord(SlotModus m);
const char* stijl_woord(BerichtStijl s);
std::optional<Fase> fase_uit_woord(std::string_view w);
std::optional<Uitweg> uitweg_uit_woord(std::string_view w);
std::optional<SlotModus> slotmodus_uit_woord(std::string_view w);

// A window is valid when it has days (at least one of them 1..7), start and end
// differ, the arithmetic fits in 64 bits, and it lasts at least 15 minutes.
bool tijdvak_geldig(const Tijdvak& t);
// Length in minutes of a window, none when it would overflow.
std::optional<std::int64_t> tijdvak_lengte(const Tijdvak& t);

// Adds a moment to a sorted list of at most 8, keeping the largest.
void voeg_stempel_toe(std::vector<Moment>& lijst, Moment x);
void voeg_feit_toe(std::vector<Feit>& lijst, std::optional<Feit> feit);

}  // namespace zindra::kern
