/*
 * Reads and writes the sync ledger, the "boek" section of the data file, as a kern::Json tree.
 * boek_uit_json hands each field to its own reader by its position in boek_velden, and
 * boek_naar_json builds the same fields in the same order. Day totals go through the day map
 * functions of bestand.hpp, while the service's totals and devices are read by the kern readers
 * for the wire form. Absent ledger fields keep their defaults, but a pairing that is present must
 * be complete. Some JSON values are kept unread, so they go back out with the content they came in
 * with.
 */
#include "app/opslag/boek_json.hpp"

#include <array>

#include "app/opslag/bestand.hpp"
#include "kern/sync_lezen.hpp"

namespace zindra::app::opslag {

using kern::Json;
using kern::lees_bool;
using kern::lees_int;
using kern::lees_record;
using kern::lees_tekst;
using kern::zet_in;

namespace {

// The positions are the case numbers in boek_uit_json, where the default case takes "klok" at 12;
// a name added at the end needs its own case.
constexpr std::array<std::string_view, 13> boek_velden{
    "koppeling", "versie",    "tijdperk",         "basis",     "ruw",         "wachtrij", "server",
    "inheems",   "wisGepland", "eersteSyncGedaan", "apparaten", "laatsteSync", "klok"};
constexpr std::array<std::string_view, 3> koppeling_velden{"vuur", "apparaat", "token"};
constexpr std::array<std::string_view, 2> basis_velden{"v", "w"};
// Short keys for the members of kern::Feit. Positions 2 to 9 are the eight integers, which
// feit_uit_json stores through a pointer array in this same order.
constexpr std::array<std::string_view, 10> feit_velden{"k", "dag", "r", "a", "f", "e", "s", "sl", "tg", "tt"};
constexpr std::array<std::string_view, 2> server_velden{"totalen", "dagen"};

Lees<kern::Basis> een_basis_uit_json(const Json& w) {
    kern::Basis b;
    auto gezien = lees_record(w, "Basis", basis_velden, [&](std::size_t i, const Json& v) -> Lees<void> {
        if (i == 0) return zet_in(lees_int(v), b.v);
        // The second field has no reader: whatever JSON stands there is copied whole, and
        // basis_naar_json writes it back.
        b.w = v;
        return {};
    });
    if (!gezien) return std::unexpected(std::move(gezien.error()));
    return b;
}

}  // namespace

// Null means not paired and is a valid result. Otherwise the three texts must all be there, for a
// pairing with one part missing cannot be used.
Lees<std::optional<kern::Koppeling>> koppeling_uit_json(const Json& w) {
    if (w.is_null()) return std::optional<kern::Koppeling>{};
    kern::Koppeling k;
    // In the order of koppeling_velden, so the field position picks the target directly.
    std::string* velden[] = {&k.vuur, &k.apparaat, &k.token};
    auto gezien = lees_record(w, "Koppeling", koppeling_velden,
                              [&](std::size_t i, const Json& v) -> Lees<void> { return zet_in(lees_tekst(v), *velden[i]); });
    if (!gezien) return std::unexpected(std::move(gezien.error()));
    // An array must hold exactly three elements; this comes first, so a short array is reported by
    // its length and not by a missing name.
    if (w.is_lijst() && w.als_lijst().size() != koppeling_velden.size())
        return std::unexpected("invalid length " + std::to_string(w.als_lijst().size()) +
                               ", expected struct Koppeling with 3 elements");
    // Bit i of the mask stands for field i. With only "vuur" and "token" found the mask is 5, the
    // test of bit 1 fails, and "apparaat" is reported. An empty text does count as present.
    for (std::size_t i = 0; i < koppeling_velden.size(); ++i)
        if (!(*gezien & (kern::Gezien{1} << i))) return std::unexpected(kern::ontbrekend_veld(koppeling_velden[i]));
    return std::optional<kern::Koppeling>{std::move(k)};
}

Lees<std::map<std::string, kern::Basis>> basis_uit_json(const Json& w) {
    return kern::lees_kaart<kern::Basis>(w, een_basis_uit_json);
}

// The values are copied without a look at their shape, so this map can hold entries that the rest
// of the code does not understand.
Lees<std::map<std::string, Json>> ruw_uit_json(const Json& w) {
    return kern::lees_kaart<Json>(w, [](const Json& v) -> Lees<Json> { return v; });
}

Lees<kern::Feit> feit_uit_json(const Json& w) {
    kern::Feit f;
    // Starts at position 2 of feit_velden, hence the i - 2 below: "r" lands in getallen[0],
    // som.rounds, and "tt" at position 9 in getallen[7]. The table and this array must grow
    // together.
    std::int64_t* getallen[] = {&f.som.rounds,   &f.som.aborted,  &f.som.focusMinutes, &f.som.earnedMinutes,
                                &f.som.spentMinutes, &f.som.sleutels, &f.tg, &f.tt};
    auto gezien = lees_record(w, "Feit", feit_velden, [&](std::size_t i, const Json& v) -> Lees<void> {
        if (i == 0) return zet_in(lees_tekst(v), f.id);
        // The day may be null, which leaves the fact without one; feit_naar_json writes such a
        // fact with a null again.
        if (i == 1) return zet_in(kern::lees_opt_tekst(v), f.dag);
        return zet_in(lees_int(v), *getallen[i - 2]);
    });
    if (!gezien) return std::unexpected(std::move(gezien.error()));
    return f;
}

Lees<std::vector<kern::Feit>> feiten_uit_json(const Json& w) { return kern::lees_lijst<kern::Feit>(w, feit_uit_json); }

// The ledger keeps the service's totals and devices in their wire form.
Lees<kern::Totalen> totalen_uit_json(const Json& w) { return kern::lees_totalen(w); }

Lees<kern::ServerStand> serverstand_uit_json(const Json& w) {
    kern::ServerStand s;
    auto gezien = lees_record(w, "ServerStand", server_velden, [&](std::size_t i, const Json& v) -> Lees<void> {
        if (i == 0) return zet_in(totalen_uit_json(v), s.totalen);
        // The same reader as for "stats" in the state, so both day maps share one format and one
        // set of errors.
        return zet_in(dagstats_kaart_uit_json(v), s.dagen);
    });
    if (!gezien) return std::unexpected(std::move(gezien.error()));
    return s;
}

Lees<kern::Apparaat> apparaat_uit_json(const Json& w) { return kern::lees_apparaat(w); }

Lees<std::vector<kern::Apparaat>> apparaten_uit_json(const Json& w) {
    return kern::lees_lijst<kern::Apparaat>(w, apparaat_uit_json);
}

// One unreadable entry, for instance in the queue or the device list, refuses the whole ledger,
// and through bestand_uit_json the file.
Lees<kern::Boek> boek_uit_json(const Json& w) {
    kern::Boek b;
    auto gezien = lees_record(w, "Boek", boek_velden, [&](std::size_t i, const Json& v) -> Lees<void> {
        switch (i) {
            case 0: return zet_in(koppeling_uit_json(v), b.koppeling);
            case 1: return zet_in(lees_int(v), b.versie);
            case 2: return zet_in(lees_int(v), b.tijdperk);
            case 3: return zet_in(basis_uit_json(v), b.basis);
            case 4: return zet_in(ruw_uit_json(v), b.ruw);
            case 5: return zet_in(feiten_uit_json(v), b.wachtrij);
            case 6: return zet_in(serverstand_uit_json(v), b.server);
            case 7: return zet_in(lees_bool(v), b.inheems);
            case 8: return zet_in(lees_bool(v), b.wisGepland);
            case 9: return zet_in(lees_bool(v), b.eersteSyncGedaan);
            case 10: return zet_in(apparaten_uit_json(v), b.apparaten);
            case 11: return zet_in(kern::lees_opt_int(v), b.laatsteSync);
            default: return zet_in(lees_int(v), b.klok);
        }
    });
    if (!gezien) return std::unexpected(std::move(gezien.error()));
    return b;
}

// ---- writing ----

Json feit_naar_json(const kern::Feit& f) {
    // The names and their order follow feit_velden; a key that differs from the table would be
    // lost on reading, and its counter would keep its default.
    Json o = Json::object();
    o.voeg_toe("k", f.id);
    o.voeg_toe("dag", f.dag ? Json(*f.dag) : Json());
    o.voeg_toe("r", f.som.rounds);
    o.voeg_toe("a", f.som.aborted);
    o.voeg_toe("f", f.som.focusMinutes);
    o.voeg_toe("e", f.som.earnedMinutes);
    o.voeg_toe("s", f.som.spentMinutes);
    o.voeg_toe("sl", f.som.sleutels);
    o.voeg_toe("tg", f.tg);
    o.voeg_toe("tt", f.tt);
    return o;
}

// Adds the list to doel itself instead of returning it, so the place of the call among the other
// voeg_toe calls decides where the field ends up. An empty list is still written, as [].
void feiten_naar_json(Json& doel, std::string naam, const std::vector<kern::Feit>& feiten) {
    Json lijst = Json::lijst();
    for (const auto& f : feiten) lijst.duw(feit_naar_json(f));
    doel.voeg_toe(std::move(naam), std::move(lijst));
}

Json basis_naar_json(const std::map<std::string, kern::Basis>& basis) {
    Json uit = Json::object();
    for (const auto& [naam, bs] : basis) {
        Json e = Json::object();
        e.voeg_toe("v", bs.v);
        e.voeg_toe("w", bs.w);
        uit.voeg_toe(naam, std::move(e));
    }
    return uit;
}

Json boek_naar_json(const kern::Boek& b, MetGroei groei) {
    // With MetGroei::Nee, "basis" and the server's "dagen" become null while their keys remain.
    // The other fields, the queue included, are written in full either way.
    bool alles = groei == MetGroei::Ja;
    // Stays null when there is no pairing, the form that koppeling_uit_json reads as none.
    Json koppeling;
    if (b.koppeling) {
        koppeling = Json::object();
        koppeling.voeg_toe("vuur", b.koppeling->vuur);
        koppeling.voeg_toe("apparaat", b.koppeling->apparaat);
        koppeling.voeg_toe("token", b.koppeling->token);
    }
    Json basis = alles ? basis_naar_json(b.basis) : Json();
    Json ruw = Json::object();
    for (const auto& [naam, w] : b.ruw) ruw.voeg_toe(naam, w);
    // Built by hand here but read by kern::lees_totalen, so these names must stay the ones that
    // reader knows.
    Json totalen = Json::object();
    totalen.voeg_toe("tegoed", b.server.totalen.tegoed);
    totalen.voeg_toe("rondes", b.server.totalen.rondes);
    Json server = Json::object();
    server.voeg_toe("totalen", std::move(totalen));
    server.voeg_toe("dagen", alles ? dagstats_kaart_naar_json(b.server.dagen) : Json());
    Json apparaten = Json::lijst();
    for (const auto& a : b.apparaten) {
        // Likewise the counterpart of kern::lees_apparaat: a change in the wire names of a device
        // has to be made here too, or stored ledgers no longer read back the same.
        Json e = Json::object();
        e.voeg_toe("id", a.id);
        e.voeg_toe("naam", a.naam);
        e.voeg_toe("platform", a.platform);
        e.voeg_toe("gezien", a.gezien);
        e.voeg_toe("live", a.live);
        e.voeg_toe("ik", a.ik);
        apparaten.duw(std::move(e));
    }

    // From here on the order of the calls is the order in the file, that of boek_velden; moving a
    // line would change the text of an unchanged ledger.
    Json o = Json::object();
    o.voeg_toe("koppeling", std::move(koppeling));
    o.voeg_toe("versie", b.versie);
    o.voeg_toe("tijdperk", b.tijdperk);
    o.voeg_toe("basis", std::move(basis));
    o.voeg_toe("ruw", std::move(ruw));
    feiten_naar_json(o, "wachtrij", b.wachtrij);
    o.voeg_toe("server", std::move(server));
    o.voeg_toe("inheems", b.inheems);
    o.voeg_toe("wisGepland", b.wisGepland);
    o.voeg_toe("eersteSyncGedaan", b.eersteSyncGedaan);
    o.voeg_toe("apparaten", std::move(apparaten));
    o.voeg_toe("laatsteSync", b.laatsteSync ? Json(*b.laatsteSync) : Json());
    o.voeg_toe("klok", b.klok);
    return o;
}

}  // namespace zindra::app::opslag
