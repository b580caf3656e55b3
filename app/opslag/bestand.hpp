// The data file's document: the core state, the lock lists, the sync ledger
// and this computer's preferences, with the readers and the one writer of its
// text. Reading is lenient where the format allows (unknown keys, missing keys,
// records as arrays) and refuses the whole text otherwise; writing is compact,
// in declaration order, and byte-exact, so an unchanged document always gives
// the same text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kern/boek.hpp"
#include "kern/json.hpp"
#include "kern/json_lezen.hpp"
#include "kern/kalender.hpp"
#include "kern/staat.hpp"

namespace zindra::app::opslag {

using kern::Bereik;

// An update under way.
struct Onderweg {
    std::string versie;
    bool toon = false;
    bool operator==(const Onderweg&) const = default;
};

struct Voorkeuren {
    Bereik bereik = Bereik::Altijd;
    bool ingewerkt = false;
    std::string apparaatNaam = "Mac";
    bool tijdInMenubalk = true;
    bool zwevendeVlam = false;
    bool meldingen = true;
    bool sneltoets = true;
    std::string slotToken;  // a secret: never logged, never in the view model
    std::string versie;
    std::optional<Onderweg> onderweg;
    bool operator==(const Voorkeuren&) const = default;
};

struct Bestand {
    kern::Staat staat;
    kern::Bureaublad bureaublad;
    kern::Boek boek;
    Voorkeuren voorkeuren;
    bool operator==(const Bestand&) const = default;
};

Voorkeuren standaard_voorkeuren();
Bestand standaard_bestand();

using kern::Lees;
using kern::LeesFout;

// The whole text: exactly one JSON value, whitespace after it allowed.
Lees<Bestand> bestand_uit_tekst(std::string_view tekst);
Lees<Bestand> bestand_uit_json(const kern::Json& w);

Lees<kern::Staat> staat_uit_json(const kern::Json& w);
kern::Fase fase_uit_json(const kern::Json& w);
kern::SlotModus slotmodus_uit_json(const kern::Json& w);
kern::Uitweg uitweg_uit_json(const kern::Json& w);
// The settings, also as the argument of the settings command: missing keys
// take the defaults, not the settings in force.
Lees<kern::Configuratie> configuratie_uit_json(const kern::Json& w);
Lees<kern::Tijdvak> tijdvak_uit_json(const kern::Json& w);
Lees<std::vector<kern::Tijdvak>> tijdvakken_uit_json(const kern::Json& w);
Lees<kern::DagStats> dagstats_uit_json(const kern::Json& w);
Lees<std::map<std::string, kern::DagStats>> dagstats_kaart_uit_json(const kern::Json& w);
Lees<std::vector<kern::Moment>> stempels_uit_json(const kern::Json& w);
Lees<kern::Bureaublad> bureaublad_uit_json(const kern::Json& w);
Lees<std::vector<kern::AppRef>> app_refs_uit_json(const kern::Json& w);
Lees<Voorkeuren> voorkeuren_uit_json(const kern::Json& w);
Lees<Bereik> bereik_uit_json(const kern::Json& w);
Lees<std::optional<Onderweg>> onderweg_uit_json(const kern::Json& w);

kern::Json bestand_naar_json(const Bestand& b);
kern::Json bestand_naar_json(const kern::Staat& staat, const kern::Bureaublad& bureaublad, const kern::Boek& boek,
                             const Voorkeuren& voorkeuren);
std::string bestand_naar_tekst(const Bestand& b);
// Without the days ("stats" null): for a writer that keeps their text apart.
enum class MetDagen : bool { Nee, Ja };
kern::Json staat_naar_json(const kern::Staat& s, MetDagen dagen = MetDagen::Ja);
kern::Json configuratie_naar_json(const kern::Configuratie& c);
kern::Json tijdvak_naar_json(const kern::Tijdvak& t);
kern::Json dagstats_naar_json(const kern::DagStats& d);
kern::Json dagstats_kaart_naar_json(const std::map<std::string, kern::DagStats>& kaart);
kern::Json bureaublad_naar_json(const kern::Bureaublad& b);
kern::Json app_ref_naar_json(const kern::AppRef& a);
kern::Json voorkeuren_naar_json(const Voorkeuren& v);

}  // namespace zindra::app::opslag
