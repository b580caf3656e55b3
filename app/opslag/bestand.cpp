/*
 * Turns the data file's text into a Bestand and back, with a kern::Json tree in between. Most
 * record readers work alike: they start from a default value and hand lees_record a table of field
 * names plus a callback, which gets a field's position in that table and stores the value. Table
 * order and case numbers must therefore change together. An error in a nested reader travels up
 * through zet_in and lees_record, so a caller gets a complete document or an error, not a
 * half-filled one. The writers spell the same names out by hand, in table order. The ledger
 * section goes through boek_uit_json and boek_naar_json, which use the day map functions defined
 * here.
 */
#include "app/opslag/bestand.hpp"

#include <array>

#include "app/opslag/boek_json.hpp"

namespace zindra::app::opslag {

using kern::Json;
using kern::lees_bool;
using kern::lees_int;
using kern::lees_opt_int;
using kern::lees_opt_tekst;
using kern::lees_record;
using kern::lees_tekst;
using kern::zet_in;

namespace {

// The position of a word is the numeric value of its kern::Fase: "burning" stands at 2 and is cast
// to the enumerator with value 2. Reordering this list or the enum alone would make stored files
// read as another phase. Writing takes its words from kern::fase_woord, so those must match too.
constexpr std::array<std::string_view, 4> fase_woorden{"atHearth", "carried", "burning", "awaitingHearth"};
// Cast by position to kern::SlotModus, and written through kern::slotmodus_woord; the order and
// the spelling must agree with both.
constexpr std::array<std::string_view, 2> slotmodus_woorden{"verdienen", "schema"};
// Cast by position to kern::Uitweg, and written through kern::uitweg_woord, under the same rule.
constexpr std::array<std::string_view, 3> uitweg_woorden{"sommen", "streng", "kluis"};

// Positions 1 to 5 are the five moments that staat_uit_json stores through one pointer array, so
// they must stay together and in this order. The last name, at 17, is the one its default case
// handles; a name added after it needs a case of its own, or it would be stored in sessiesGezien
// as well.
constexpr std::array<std::string_view, 18> staat_velden{
    "phase",         "pauseEndsAt",  "roundStartedAt",         "roundEndsAt",          "scrollStartedAt",
    "scrollEndsAt",  "streak",       "tegoedSeconds",          "totalRounds",          "stats",
    "knownRoles",    "config",       "lastGoalCelebrationDay", "volgendeSleutelVanaf", "vangnetUitVanaf",
    "laatsteRondeStart", "rondesGezien", "sessiesGezien"};
constexpr std::array<std::string_view, 11> config_velden{
    "focusMinutes", "shortBreakMinutes", "longBreakMinutes", "earnMinutes",    "dailyGoal", "strictChips",
    "slotModus",    "tijdvakken",        "uitweg",           "sleutelMinuten", "vangnet"};
constexpr std::array<std::string_view, 4> tijdvak_velden{"id", "dagen", "startMinuut", "eindMinuut"};
constexpr std::array<std::string_view, 6> dagstats_velden{"rounds",        "aborted",      "focusMinutes",
                                                          "earnedMinutes", "spentMinutes", "sleutels"};
// The names in the file differ from the members here: "appsMacos" fills macos, "appsWindows" fills
// windows and "appsLinux" fills linux.
constexpr std::array<std::string_view, 4> bureaublad_velden{"sites", "appsMacos", "appsWindows", "appsLinux"};
constexpr std::array<std::string_view, 2> app_ref_velden{"id", "naam"};
constexpr std::array<std::string_view, 10> voorkeuren_velden{
    "bereik", "ingewerkt", "apparaatNaam", "tijdInMenubalk", "zwevendeVlam",
    "meldingen", "sneltoets", "slotToken", "versie", "onderweg"};
constexpr std::array<std::string_view, 2> onderweg_velden{"versie", "toon"};
// Serves twice in bestand_uit_json: to pick the section reader, and to look for a damaged name
// when a section is absent.
constexpr std::array<std::string_view, 4> bestand_velden{"staat", "bureaublad", "boek", "voorkeuren"};

// A text that occurs twice in the list is kept once and the set sorts the rest, so the order in
// the file is not preserved.
Lees<std::set<std::string>> lees_tekstset(const Json& w) {
    auto lijst = kern::lees_teksten(w);
    if (!lijst) return std::unexpected(std::move(lijst.error()));
    return std::set<std::string>(lijst->begin(), lijst->end());
}

// Checks only that the number fits a byte, not that it is a day of the week: 0 and 255 pass, -1
// and 256 are out of range. The test comes before the cast, which would otherwise turn 256 into 0.
// An integer of the Uint kind is reported as out of range too, and other kinds as a wrong type.
Lees<std::uint8_t> lees_dag(const Json& w) {
    if (w.is_int() && w.als_int() >= 0 && w.als_int() <= 255) return static_cast<std::uint8_t>(w.als_int());
    if (w.is_int() || w.soort() == Json::Soort::Uint)
        return std::unexpected("invalid value: integer out of range, expected u8");
    return std::unexpected(kern::verkeerd_type(w, "u8"));
}

// An unknown word of the strict kind is named, cut short and escaped: it comes
// from the file, and a log line is no place for a long foreign text.
std::string noem_woord(std::string_view woord) {
    // The limit counts bytes of the raw word. Cutting comes before escaping, so an escape sequence
    // is not split, but the result can be longer than 16 bytes once characters are escaped.
    constexpr std::size_t max = 16;
    std::string kort(kern::knip_utf8(woord, max));
    std::string uit;
    kern::json_tekst_in(kort, uit);
    // json_tekst_in writes a complete JSON string; this drops the quotes at both ends, since the
    // caller puts its own marks around the word.
    uit = uit.substr(1, uit.size() - 2);
    if (kort.size() < woord.size()) uit += "…";
    return uit;
}

// The same length, and at most two bytes apart.
bool lijkt_beschadigd(std::string_view naam, std::string_view veld) {
    // Equal names do not count as damage. The length test also keeps the loop below within both
    // texts.
    if (naam.size() != veld.size() || naam == veld) return false;
    std::size_t anders = 0;
    // The comparison gives 0 or 1, so the sum is the number of differing bytes: "staat" against
    // "steat" gives 1, which counts as damaged.
    for (std::size_t i = 0; i < naam.size(); ++i) anders += naam[i] != veld[i];
    return anders <= 2;
}

// An absent moment becomes an explicit null, so its key is still written.
Json opt_int(const kern::OptMoment& m) { return m ? Json(*m) : Json(); }

Json ints(const std::vector<kern::Moment>& lijst) {
    Json uit = Json::lijst();
    for (auto m : lijst) uit.duw(m);
    return uit;
}

}  // namespace

Voorkeuren standaard_voorkeuren() { return Voorkeuren{}; }

Bestand standaard_bestand() {
    Bestand b;
    b.voorkeuren = standaard_voorkeuren();
    return b;
}

// ---- reading ----

kern::Fase fase_uit_json(const Json& w) { return static_cast<kern::Fase>(kern::lees_mild_woord(w, fase_woorden)); }

// These mild readers return a plain value, not a Lees: an odd word here cannot make the reading of
// the file fail. bereik_uit_json is the strict counterpart.
kern::SlotModus slotmodus_uit_json(const Json& w) {
    return static_cast<kern::SlotModus>(kern::lees_mild_woord(w, slotmodus_woorden));
}

kern::Uitweg uitweg_uit_json(const Json& w) { return static_cast<kern::Uitweg>(kern::lees_mild_woord(w, uitweg_woorden)); }

// Stricter than the other records in this file: all four fields must be present, because a time
// slot with a missing limit has no sensible default.
Lees<kern::Tijdvak> tijdvak_uit_json(const Json& w) {
    kern::Tijdvak t;
    auto gezien = lees_record(w, "Tijdvak", tijdvak_velden, [&](std::size_t i, const Json& v) -> Lees<void> {
        switch (i) {
            case 0: return zet_in(lees_tekst(v), t.id);
            case 1: {
                auto dagen = kern::lees_lijst<std::uint8_t>(v, lees_dag);
                if (!dagen) return std::unexpected(std::move(dagen.error()));
                // The set drops repeated days and sorts them: [3,1,3] becomes {1,3} and is written
                // back as [1,3].
                t.dagen = std::set<std::uint8_t>(dagen->begin(), dagen->end());
                return {};
            }
            case 2: return zet_in(lees_int(v), t.startMinuut);
            default: return zet_in(lees_int(v), t.eindMinuut);
        }
    });
    if (!gezien) return std::unexpected(std::move(gezien.error()));
    // For a slot given as an array the length is judged before the field check, so [“a”,[1]] is
    // reported as length 2 rather than as a missing "startMinuut".
    if (w.is_lijst() && w.als_lijst().size() != tijdvak_velden.size())
        return std::unexpected("invalid length " + std::to_string(w.als_lijst().size()) +
                               ", expected struct Tijdvak with 4 elements");
    // lees_record returns a mask with bit i set for field i. With "id", "dagen" and "startMinuut"
    // present the mask is 7; testing 8 for position 3 fails, and "eindMinuut" is named as missing.
    for (std::size_t i = 0; i < tijdvak_velden.size(); ++i)
        if (!(*gezien & (kern::Gezien{1} << i))) return std::unexpected(kern::ontbrekend_veld(tijdvak_velden[i]));
    return t;
}

Lees<std::vector<kern::Tijdvak>> tijdvakken_uit_json(const Json& w) {
    return kern::lees_lijst<kern::Tijdvak>(w, tijdvak_uit_json);
}

// Only a value that is present but unreadable gives an error; one bad entry in "tijdvakken" thus
// refuses the whole settings record, while a strange "slotModus" or "uitweg" does not.
Lees<kern::Configuratie> configuratie_uit_json(const Json& w) {
    kern::Configuratie c;
    auto gezien = lees_record(w, "Configuratie", config_velden, [&](std::size_t i, const Json& v) -> Lees<void> {
        switch (i) {
            case 0: return zet_in(lees_int(v), c.focusMinutes);
            case 1: return zet_in(lees_int(v), c.shortBreakMinutes);
            case 2: return zet_in(lees_int(v), c.longBreakMinutes);
            case 3: return zet_in(lees_int(v), c.earnMinutes);
            case 4: return zet_in(lees_int(v), c.dailyGoal);
            case 5: return zet_in(lees_bool(v), c.strictChips);
            case 6: c.slotModus = slotmodus_uit_json(v); return {};
            case 7: return zet_in(tijdvakken_uit_json(v), c.tijdvakken);
            case 8: c.uitweg = uitweg_uit_json(v); return {};
            case 9: return zet_in(lees_int(v), c.sleutelMinuten);
            default: return zet_in(lees_bool(v), c.vangnet);
        }
    });
    if (!gezien) return std::unexpected(std::move(gezien.error()));
    return c;
}

Lees<kern::DagStats> dagstats_uit_json(const Json& w) {
    kern::DagStats d;
    // The pointers stand in the order of dagstats_velden, so one integer reader serves the six
    // counters: "spentMinutes" at position 4 goes to velden[4]. A field added to the table needs a
    // pointer here, or the index runs past the array.
    std::int64_t* velden[] = {&d.rounds, &d.aborted, &d.focusMinutes, &d.earnedMinutes, &d.spentMinutes, &d.sleutels};
    auto gezien = lees_record(w, "DagStats", dagstats_velden,
                              [&](std::size_t i, const Json& v) -> Lees<void> { return zet_in(lees_int(v), *velden[i]); });
    if (!gezien) return std::unexpected(std::move(gezien.error()));
    return d;
}

Lees<std::map<std::string, kern::DagStats>> dagstats_kaart_uit_json(const Json& w) {
    return kern::lees_kaart<kern::DagStats>(w, dagstats_uit_json);
}

Lees<std::vector<kern::Moment>> stempels_uit_json(const Json& w) { return kern::lees_lijst<kern::Moment>(w, lees_int); }

Lees<kern::Staat> staat_uit_json(const Json& w) {
    kern::Staat s;
    // Holds the targets for positions 1 to 5 of staat_velden, hence the i - 1 below: "roundEndsAt"
    // is position 3 and lands in momenten[2].
    kern::OptMoment* momenten[] = {&s.pauseEndsAt, &s.roundStartedAt, &s.roundEndsAt, &s.scrollStartedAt,
                                   &s.scrollEndsAt};
    auto gezien = lees_record(w, "Staat", staat_velden, [&](std::size_t i, const Json& v) -> Lees<void> {
        switch (i) {
            // No zet_in here, because the mild reader has no error to pass on; the empty return
            // reports success.
            case 0: s.phase = fase_uit_json(v); return {};
            case 1:
            case 2:
            case 3:
            case 4:
            case 5: return zet_in(lees_opt_int(v), *momenten[i - 1]);
            case 6: return zet_in(lees_int(v), s.streak);
            case 7: return zet_in(lees_int(v), s.tegoedSeconds);
            case 8: return zet_in(lees_int(v), s.totalRounds);
            // One unreadable day record fails the map, and with it the state and the whole file.
            case 9: return zet_in(dagstats_kaart_uit_json(v), s.stats);
            case 10: return zet_in(lees_tekstset(v), s.knownRoles);
            case 11: return zet_in(configuratie_uit_json(v), s.config);
            case 12: return zet_in(lees_opt_tekst(v), s.lastGoalCelebrationDay);
            case 13: return zet_in(lees_opt_int(v), s.volgendeSleutelVanaf);
            case 14: return zet_in(lees_opt_int(v), s.vangnetUitVanaf);
            case 15: return zet_in(lees_opt_int(v), s.laatsteRondeStart);
            case 16: return zet_in(stempels_uit_json(v), s.rondesGezien);
            default: return zet_in(stempels_uit_json(v), s.sessiesGezien);
        }
    });
    if (!gezien) return std::unexpected(std::move(gezien.error()));
    return s;
}

Lees<kern::AppRef> app_ref_uit_json(const Json& w) {
    kern::AppRef a;
    // Both fields are texts, so the position only chooses the target. Neither is required here: an
    // entry without "naam" is accepted and keeps the default.
    auto gezien = lees_record(w, "AppRef", app_ref_velden, [&](std::size_t i, const Json& v) -> Lees<void> {
        return zet_in(lees_tekst(v), i == 0 ? a.id : a.naam);
    });
    if (!gezien) return std::unexpected(std::move(gezien.error()));
    return a;
}

Lees<std::vector<kern::AppRef>> app_refs_uit_json(const Json& w) {
    return kern::lees_lijst<kern::AppRef>(w, app_ref_uit_json);
}

Lees<kern::Bureaublad> bureaublad_uit_json(const Json& w) {
    kern::Bureaublad b;
    auto gezien = lees_record(w, "Bureaublad", bureaublad_velden, [&](std::size_t i, const Json& v) -> Lees<void> {
        switch (i) {
            case 0: return zet_in(kern::lees_teksten(v), b.sites);
            case 1: return zet_in(app_refs_uit_json(v), b.macos);
            case 2: return zet_in(app_refs_uit_json(v), b.windows);
            default: return zet_in(app_refs_uit_json(v), b.linux);
        }
    });
    if (!gezien) return std::unexpected(std::move(gezien.error()));
    return b;
}

// Accepts two shapes: the plain word "altijd", or an object with that word as its single key and
// null as value, {"altijd":null}. An object with no members or with more than one is a type error.
Lees<Bereik> bereik_uit_json(const Json& w) {
    // Points into w instead of copying; that holds because w outlives the call and is not changed.
    const std::string* woord = nullptr;
    if (w.is_tekst()) {
        woord = &w.als_tekst();
    } else if (w.is_object() && w.als_object().size() == 1) {
        if (!w.als_object()[0].second.is_null())
            return std::unexpected(kern::verkeerd_type(w.als_object()[0].second, "unit variant"));
        woord = &w.als_object()[0].first;
    } else {
        return std::unexpected(kern::verkeerd_type(w, "enum Bereik"));
    }
    // Unlike the mild readers, an unknown word is an error and refuses the preferences, and so the
    // whole file.
    if (auto b = kern::bereik_uit_woord(*woord)) return *b;
    return std::unexpected("unknown variant `" + noem_woord(*woord) + "`, expected `altijd` or `ronde`");
}

Lees<std::optional<Onderweg>> onderweg_uit_json(const Json& w) {
    // Null is a successful read of "no update", which differs from an error. An empty object is
    // something else again: it gives an Onderweg with an empty versie and toon false.
    if (w.is_null()) return std::optional<Onderweg>{};
    Onderweg o;
    auto gezien = lees_record(w, "Onderweg", onderweg_velden, [&](std::size_t i, const Json& v) -> Lees<void> {
        if (i == 0) return zet_in(lees_tekst(v), o.versie);
        return zet_in(lees_bool(v), o.toon);
    });
    if (!gezien) return std::unexpected(std::move(gezien.error()));
    return std::optional<Onderweg>{std::move(o)};
}

Lees<Voorkeuren> voorkeuren_uit_json(const Json& w) {
    // Starting from the defaults decides what a missing key means: without "meldingen" it stays
    // true, without "zwevendeVlam" it stays false.
    Voorkeuren p = standaard_voorkeuren();
    auto gezien = lees_record(w, "Voorkeuren", voorkeuren_velden, [&](std::size_t i, const Json& v) -> Lees<void> {
        switch (i) {
            case 0: return zet_in(bereik_uit_json(v), p.bereik);
            case 1: return zet_in(lees_bool(v), p.ingewerkt);
            case 2: return zet_in(lees_tekst(v), p.apparaatNaam);
            case 3: return zet_in(lees_bool(v), p.tijdInMenubalk);
            case 4: return zet_in(lees_bool(v), p.zwevendeVlam);
            case 5: return zet_in(lees_bool(v), p.meldingen);
            case 6: return zet_in(lees_bool(v), p.sneltoets);
            case 7: return zet_in(lees_tekst(v), p.slotToken);
            case 8: return zet_in(lees_tekst(v), p.versie);
            default: return zet_in(onderweg_uit_json(v), p.onderweg);
        }
    });
    if (!gezien) return std::unexpected(std::move(gezien.error()));
    return p;
}

// Reads the four sections, then uses the mask of found fields to tell a section that is really
// absent, which keeps its default, from one whose name was damaged.
Lees<Bestand> bestand_uit_json(const Json& w) {
    Bestand b = standaard_bestand();
    auto gezien = lees_record(w, "Bestand", bestand_velden, [&](std::size_t i, const Json& v) -> Lees<void> {
        switch (i) {
            case 0: return zet_in(staat_uit_json(v), b.staat);
            case 1: return zet_in(bureaublad_uit_json(v), b.bureaublad);
            case 2: return zet_in(boek_uit_json(v), b.boek);
            default: return zet_in(voorkeuren_uit_json(v), b.voorkeuren);
        }
    });
    if (!gezien) return std::unexpected(std::move(gezien.error()));
    // Our writer always writes every section. A section missing while an
    // unknown member of its length stands at the top, differing in a byte or
    // two, is a damaged name (a flipped bit), not an older file: reading on
    // would drop the section and the next write would carry the loss into the
    // backup.
    if (w.is_object()) {
        // Runs only for an object, since a record given as an array has no names to compare. A
        // section that was found is skipped, so an extra key that resembles it does no harm then.
        for (std::size_t i = 0; i < bestand_velden.size(); ++i) {
            if (*gezien & (kern::Gezien{1} << i)) continue;
            // With "boek" absent, a key "boej" differs in one byte and refuses the file. The test
            // is coarse for short names: "doel" differs from "boek" in two bytes and is refused as
            // well. Keep this in mind when adding a key at the top level.
            for (const auto& lid : w.als_object())
                if (lijkt_beschadigd(lid.first, bestand_velden[i]))
                    return std::unexpected("missing field `" + std::string(bestand_velden[i]) +
                                           "` beside unknown field `" + noem_woord(lid.first) + "`");
        }
    }
    return b;
}

// A syntax error is turned into one line of text; errors about the content come from
// bestand_uit_json and carry no position.
Lees<Bestand> bestand_uit_tekst(std::string_view tekst) {
    auto w = kern::json_lees(tekst);
    if (!w) {
        const auto& f = w.error();
        std::string uit = f.tekst;
        if (f.regel != 0) uit += " op regel " + std::to_string(f.regel) + ", kolom " + std::to_string(f.kolom);
        return std::unexpected(std::move(uit));
    }
    return bestand_uit_json(*w);
}

// ---- writing ----

Json tijdvak_naar_json(const kern::Tijdvak& t) {
    Json dagen = Json::lijst();
    // A std::uint8_t is a character type to C++; the cast makes the day an ordinary integer, the
    // kind that lees_dag tests for.
    for (auto d : t.dagen) dagen.duw(static_cast<std::int64_t>(d));
    Json o = Json::object();
    o.voeg_toe("id", t.id);
    o.voeg_toe("dagen", std::move(dagen));
    o.voeg_toe("startMinuut", t.startMinuut);
    o.voeg_toe("eindMinuut", t.eindMinuut);
    return o;
}

// The names must match config_velden to the letter. A misspelt one would be skipped as unknown on
// the next read, and the setting would silently fall back to its default.
Json configuratie_naar_json(const kern::Configuratie& c) {
    Json vakken = Json::lijst();
    for (const auto& t : c.tijdvakken) vakken.duw(tijdvak_naar_json(t));
    Json o = Json::object();
    o.voeg_toe("focusMinutes", c.focusMinutes);
    o.voeg_toe("shortBreakMinutes", c.shortBreakMinutes);
    o.voeg_toe("longBreakMinutes", c.longBreakMinutes);
    o.voeg_toe("earnMinutes", c.earnMinutes);
    o.voeg_toe("dailyGoal", c.dailyGoal);
    o.voeg_toe("strictChips", c.strictChips);
    o.voeg_toe("slotModus", kern::slotmodus_woord(c.slotModus));
    o.voeg_toe("tijdvakken", std::move(vakken));
    o.voeg_toe("uitweg", kern::uitweg_woord(c.uitweg));
    o.voeg_toe("sleutelMinuten", c.sleutelMinuten);
    o.voeg_toe("vangnet", c.vangnet);
    return o;
}

Json dagstats_naar_json(const kern::DagStats& d) {
    Json o = Json::object();
    o.voeg_toe("rounds", d.rounds);
    o.voeg_toe("aborted", d.aborted);
    o.voeg_toe("focusMinutes", d.focusMinutes);
    o.voeg_toe("earnedMinutes", d.earnedMinutes);
    o.voeg_toe("spentMinutes", d.spentMinutes);
    o.voeg_toe("sleutels", d.sleutels);
    return o;
}

Json dagstats_kaart_naar_json(const std::map<std::string, kern::DagStats>& kaart) {
    Json o = Json::object();
    // The map iterates in key order, so equal statistics give the same text no matter in which
    // order the days were added.
    for (const auto& [dag, d] : kaart) o.voeg_toe(dag, dagstats_naar_json(d));
    return o;
}

// The moments and the last celebration day are written as null when absent, so the set of keys is
// the same for every state.
Json staat_naar_json(const kern::Staat& s, MetDagen dagen) {
    Json rollen = Json::lijst();
    for (const auto& r : s.knownRoles) rollen.duw(r);
    Json o = Json::object();
    o.voeg_toe("phase", kern::fase_woord(s.phase));
    o.voeg_toe("pauseEndsAt", opt_int(s.pauseEndsAt));
    o.voeg_toe("roundStartedAt", opt_int(s.roundStartedAt));
    o.voeg_toe("roundEndsAt", opt_int(s.roundEndsAt));
    o.voeg_toe("scrollStartedAt", opt_int(s.scrollStartedAt));
    o.voeg_toe("scrollEndsAt", opt_int(s.scrollEndsAt));
    o.voeg_toe("streak", s.streak);
    o.voeg_toe("tegoedSeconds", s.tegoedSeconds);
    o.voeg_toe("totalRounds", s.totalRounds);
    // Without the days the key keeps its place and holds null, so a caller can put separately kept
    // text there without moving the other fields.
    o.voeg_toe("stats", dagen == MetDagen::Ja ? dagstats_kaart_naar_json(s.stats) : Json());
    o.voeg_toe("knownRoles", std::move(rollen));
    o.voeg_toe("config", configuratie_naar_json(s.config));
    o.voeg_toe("lastGoalCelebrationDay", s.lastGoalCelebrationDay ? Json(*s.lastGoalCelebrationDay) : Json());
    o.voeg_toe("volgendeSleutelVanaf", opt_int(s.volgendeSleutelVanaf));
    o.voeg_toe("vangnetUitVanaf", opt_int(s.vangnetUitVanaf));
    o.voeg_toe("laatsteRondeStart", opt_int(s.laatsteRondeStart));
    o.voeg_toe("rondesGezien", ints(s.rondesGezien));
    o.voeg_toe("sessiesGezien", ints(s.sessiesGezien));
    return o;
}

Json app_ref_naar_json(const kern::AppRef& a) {
    Json o = Json::object();
    o.voeg_toe("id", a.id);
    o.voeg_toe("naam", a.naam);
    return o;
}

// Uses the file's names from bureaublad_velden, not the member names; the lists keep their order
// and their duplicates.
Json bureaublad_naar_json(const kern::Bureaublad& b) {
    Json sites = Json::lijst();
    for (const auto& s : b.sites) sites.duw(s);
    Json mac = Json::lijst();
    for (const auto& a : b.macos) mac.duw(app_ref_naar_json(a));
    Json win = Json::lijst();
    for (const auto& a : b.windows) win.duw(app_ref_naar_json(a));
    Json lin = Json::lijst();
    for (const auto& a : b.linux) lin.duw(app_ref_naar_json(a));
    Json o = Json::object();
    o.voeg_toe("sites", std::move(sites));
    o.voeg_toe("appsMacos", std::move(mac));
    o.voeg_toe("appsWindows", std::move(win));
    o.voeg_toe("appsLinux", std::move(lin));
    return o;
}

Json voorkeuren_naar_json(const Voorkeuren& v) {
    // A default Json is null, and stays so when no update is under way; onderweg_uit_json reads
    // that back as an empty optional.
    Json onderweg;
    if (v.onderweg) {
        onderweg = Json::object();
        onderweg.voeg_toe("versie", v.onderweg->versie);
        onderweg.voeg_toe("toon", v.onderweg->toon);
    }
    Json o = Json::object();
    o.voeg_toe("bereik", kern::bereik_woord(v.bereik));
    o.voeg_toe("ingewerkt", v.ingewerkt);
    o.voeg_toe("apparaatNaam", v.apparaatNaam);
    o.voeg_toe("tijdInMenubalk", v.tijdInMenubalk);
    o.voeg_toe("zwevendeVlam", v.zwevendeVlam);
    o.voeg_toe("meldingen", v.meldingen);
    o.voeg_toe("sneltoets", v.sneltoets);
    // The token goes into the text as it is, so the rule that it is not logged covers the written
    // text as well.
    o.voeg_toe("slotToken", v.slotToken);
    o.voeg_toe("versie", v.versie);
    o.voeg_toe("onderweg", std::move(onderweg));
    return o;
}

// Takes the four sections by reference, so a caller that holds them apart need not copy them into
// a Bestand first. The overload for a Bestand comes through here too, which keeps the section
// order in one place.
Json bestand_naar_json(const kern::Staat& staat, const kern::Bureaublad& bureaublad, const kern::Boek& boek,
                       const Voorkeuren& voorkeuren) {
    Json o = Json::object();
    o.voeg_toe("staat", staat_naar_json(staat));
    o.voeg_toe("bureaublad", bureaublad_naar_json(bureaublad));
    o.voeg_toe("boek", boek_naar_json(boek));
    o.voeg_toe("voorkeuren", voorkeuren_naar_json(voorkeuren));
    return o;
}

Json bestand_naar_json(const Bestand& b) { return bestand_naar_json(b.staat, b.bureaublad, b.boek, b.voorkeuren); }

std::string bestand_naar_tekst(const Bestand& b) { return kern::json_schrijf(bestand_naar_json(b)); }

}  // namespace zindra::app::opslag
