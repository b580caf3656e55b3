// The view model: everything the interface renders, built from the shared
// state at a moment and sent as the event "beeld" (whole at first, then the
// members that changed). Derived data only:
// building it changes nothing. The lock-page token, the sync token and the
// join secret never enter it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/toestand/beeld_cijfers.hpp"
#include "app/toestand/dagen_tekst.hpp"
#include "app/toestand/tekstdeel.hpp"
#include "app/toestand/toestand.hpp"
#include "kern/boek.hpp"
#include "kern/json.hpp"
#include "kern/staat.hpp"
#include "kern/week.hpp"

namespace zindra::app::basis {
class AppContext;
}

namespace zindra::app::toestand {

// What the process knows about itself for the view model, fixed at start-up.
struct AppEigenschappen {
    bool vanSchijfkopie = false;     // runs from a disk image or a translocated copy
    bool kanBijwerken = false;       // an update source, an install of its own, not from a disk image
    bool bundelSchrijfbaar = false;  // it can replace its own install folder
    std::string pagina;              // the download address shown to the user
    // What this session cannot enforce of what the lock claims, read at each
    // build without a system call; empty: nothing to say.
    std::function<std::optional<std::string>()> beperking;
};

struct SlotBeeld {
    kern::SlotStand reden;
    kern::SlotStand hier;
    bool kluisDicht = false;
    kern::SleutelBlokkade sleutelBlokkade;
    std::int64_t sommenVoorSleutel = 0;
    kern::OptMoment lopendTijdvakEinde;
    kern::OptMoment volgendTijdvakStart;
    bool vangnetActief = false;
};

struct VerzoekBeeld {
    std::string code;
    kern::Moment verloopt = 0;
};

struct SyncBeeld {
    bool gekoppeld = false;
    std::string status;  // "uit", "bezig", "offline", "live", "bij"
    std::vector<kern::Apparaat> apparaten;
    kern::OptMoment laatsteSync;
    std::int64_t wachtend = 0;
    std::optional<VerzoekBeeld> verzoek;
};

struct BijwerkBeeld {
    bool kan = false;
    bool zelf = false;
    std::string pagina;
    Bijwerken stand;
    std::optional<std::string> vast;
};

struct Beeld {
    kern::Json staat;  // the state in its stored form
    std::string statusRegel;
    double vlamSchaal = 0.7;
    kern::DagStats vandaag;
    std::string dagSleutel;
    std::int64_t dagReeks = 0;
    std::int64_t langsteDagReeks = 0;
    std::optional<BesteDag> besteDag;
    std::int64_t totaalFocusMinuten = 0;
    bool scrollActief = false;
    bool pauzeActief = false;
    std::int64_t tegoedMinuten = 0;
    bool verdientTegoed = false;
    bool haardBekend = false;
    bool chipsInGebruik = false;
    bool handmatig = true;
    SlotBeeld slot;
    std::vector<kern::WeekDag> week;
    kern::Bureaublad bureaublad;
    std::vector<std::string> toestemmingNodig;  // display names, in identifier order
    opslag::Voorkeuren voorkeuren;                      // the token is left empty
    SyncBeeld sync;
    std::string versie;
    bool vanSchijfkopie = false;
    std::optional<std::string> beperking;
    std::int64_t klokVerschil = 0;
    bool systeemvak = true;  // the desktop shows tray items
    bool vakTijd = true;     // ... and they can show the time beside the flame
    std::optional<std::string> meestartenVast;
    BijwerkBeeld bijwerken;
};

Beeld maak_beeld(const Toestand& t, kern::Moment nu, const basis::AppContext& ctx, const AppEigenschappen& eig);
// The same without the parts that grow with what is stored: "staat" stays null,
// "bureaublad" empty, and the figures over all days at their defaults.
Beeld maak_beeld_zonder_opslag(const Toestand& t, kern::Moment nu, const basis::AppContext& ctx, const AppEigenschappen& eig);

// The JSON object, its members sorted by key at every level. Building the
// value cannot fail; the text of it is what the commit compares.
kern::Json beeld_naar_json(const Beeld& b);

// Sorts the members of every object, at every level, by their key's bytes.
void sorteer_sleutels(kern::Json& w);

// What the commit sends of the view model, at a cost that does not grow with
// what is stored: the state with every day, the lock lists and the figures over
// all days are written again only when the state's change counter (`wijziging`)
// moved on, the day's streak also when the day did; the rest when the moment
// reaches one of the view's turning points (below), else nothing is built.
//
// The first text is the whole view model, exactly that of
// `beeld_naar_json(maak_beeld(...))`; after it, a text holds only the members
// whose text changed since the last one given, so a window that puts each
// text's members over the ones it holds holds the whole view model again. A
// switched preference then sends a few hundred bytes, not every stored day.
class BeeldTekst {
public:
    // The members that differ from the ones given last, as one JSON object;
    // null when none does.
    std::shared_ptr<const std::string> nieuw(const Toestand& t, kern::Moment nu, const basis::AppContext& ctx,
                                     const AppEigenschappen& eig);

    // Did the last `nieuw` find the view at rest: the same ground, and the
    // moment between the last build and its next turning point?
    bool rustte() const { return rustte_; }

    // What the last build depended on besides the moment. Between changes of
    // the state the view moves only at fixed moments: a round, pause, scroll
    // session or key wait ends, an opening window starts or ends, or the local
    // date turns. Until the first of them it stays as built.
    struct Grond {
        std::uint64_t wijziging = 0;
        std::int64_t dag = 0;       // the local day number
        std::int64_t verschil = 0;  // the zone's offset, s: a changed zone is seen
        std::int64_t klokVerschil = 0;
        bool systeemvak = true;
        bool vakTijd = true;
        std::optional<std::string> beperking;
        bool operator==(const Grond&) const = default;
    };

private:
    struct Rust {
        Grond grond;
        kern::Moment vanaf = 0;  // built at; a clock set back builds again
        kern::Moment tot = 0;    // the first turning point after it
    };
    std::optional<Rust> rust_;
    bool rustte_ = false;
    std::optional<std::uint64_t> wijziging_;
    DagenTekst stats_{DagVolgorde::Gesorteerd};
    Skelet staat_, vorigeStaat_;  // the state around its days
    Tekstdeel<kern::Bureaublad> bureaublad_;
    Tekstdeel<std::vector<kern::AppRef>> apps_;
    DagenCijfers cijfers_;
    std::string dag_;
    std::int64_t dagReeks_ = 0;
    // The other members' texts as last given, in the text's order, with their keys.
    std::vector<std::pair<std::string, std::string>> leden_;
    bool gegeven_ = false;  // a first, whole text was given
};

// The status word of the sync part.
std::string_view sync_status(const Toestand& t);

}  // namespace zindra::app::toestand
