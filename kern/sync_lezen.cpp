/*
 * Turns the sync service's JSON answer into typed records, one reader for each record. Each reader
 * hands lees_record a table of key names and a callback that stores a value by its index in that
 * table. The readers for maps, lists and the whole answer are built from the smaller ones, and a
 * failure at any depth comes back as an error in place of the record.
 */
#include "kern/sync_lezen.hpp"

#include <array>

namespace zindra::kern {

namespace {

// In this and the next tables the position is the meaning: the readers below switch on the index,
// so reordering or inserting a name means changing the matching cases as well.
constexpr std::array<std::string_view, 9> antwoord_velden{"versie",    "tijdperk", "volledig",  "registers", "afgewezen",
                                                          "totalen",   "dagen",    "apparaten", "nu"};
constexpr std::array<std::string_view, 3> register_velden{"w", "v", "door"};
constexpr std::array<std::string_view, 6> dag_som_velden{"r", "a", "f", "e", "s", "sl"};
constexpr std::array<std::string_view, 2> totalen_velden{"tegoed", "rondes"};
constexpr std::array<std::string_view, 6> apparaat_velden{"id", "naam", "platform", "gezien", "live", "ik"};
constexpr std::array<std::string_view, 2> app_ref_velden{"id", "naam"};

// Gives the index that the readers use for a key, or none for an unknown one. The comparison is
// exact, including case.
template <std::size_t N>
std::optional<std::size_t> zoek_veld(const std::array<std::string_view, N>& velden, std::string_view sleutel) {
    for (std::size_t i = 0; i < N; ++i)
        if (velden[i] == sleutel) return i;
    return std::nullopt;
}

// Joins the outcome of reading with the record filled along the way. On an error the record is
// dropped, so a half-filled one never reaches the caller.
template <class T>
Lees<T> uitkomst(Lees<Gezien> gelezen, T waarde) {
    if (!gelezen) return std::unexpected(std::move(gelezen.error()));
    return waarde;
}

}  // namespace

std::optional<std::size_t> antwoord_veld(std::string_view s) { return zoek_veld(antwoord_velden, s); }
std::optional<std::size_t> register_veld(std::string_view s) { return zoek_veld(register_velden, s); }
std::optional<std::size_t> dag_som_veld(std::string_view s) { return zoek_veld(dag_som_velden, s); }
std::optional<std::size_t> totalen_veld(std::string_view s) { return zoek_veld(totalen_velden, s); }
std::optional<std::size_t> apparaat_veld(std::string_view s) { return zoek_veld(apparaat_velden, s); }
std::optional<std::size_t> app_ref_veld(std::string_view s) { return zoek_veld(app_ref_velden, s); }

Lees<RegisterStand> lees_register(const Json& w) {
    RegisterStand r;
    auto g = lees_record(w, "RegisterStand", register_velden, [&](std::size_t i, const Json& v) -> Lees<void> {
        switch (i) {
            // The value is kept as raw JSON of whatever type; only the version and the device are
            // checked here.
            case 0: r.w = v; return {};
            case 1: return zet_in(lees_int(v), r.v);
            default: return zet_in(lees_tekst(v), r.door);
        }
    });
    return uitkomst(std::move(g), std::move(r));
}

Lees<DagSom> lees_dag_som(const Json& w) {
    DagSom d;
    // Lines up with dag_som_velden by position: index 5, key "sl", writes sleutels. The counters
    // share one type, so a swapped pair would compile and put the numbers in the wrong fields.
    std::int64_t* velden[] = {&d.rounds, &d.aborted, &d.focusMinutes, &d.earnedMinutes, &d.spentMinutes, &d.sleutels};
    auto g = lees_record(w, "DagSom", dag_som_velden,
                         [&](std::size_t i, const Json& v) -> Lees<void> { return zet_in(lees_int(v), *velden[i]); });
    return uitkomst(std::move(g), d);
}

Lees<Totalen> lees_totalen(const Json& w) {
    Totalen t;
    auto g = lees_record(w, "Totalen", totalen_velden, [&](std::size_t i, const Json& v) -> Lees<void> {
        // Two fields, so anything but index 0 is "rondes"; a third name in the table would
        // overwrite it.
        return zet_in(lees_int(v), i == 0 ? t.tegoed : t.rondes);
    });
    return uitkomst(std::move(g), t);
}

Lees<Apparaat> lees_apparaat(const Json& w) {
    Apparaat a;
    auto g = lees_record(w, "Apparaat", apparaat_velden, [&](std::size_t i, const Json& v) -> Lees<void> {
        switch (i) {
            case 0: return zet_in(lees_tekst(v), a.id);
            case 1: return zet_in(lees_tekst(v), a.naam);
            case 2: return zet_in(lees_tekst(v), a.platform);
            case 3: return zet_in(lees_int(v), a.gezien);
            case 4: return zet_in(lees_bool(v), a.live);
            // The last field is taken by default, so a new key at the end of the table needs its
            // own case, or it would land in ik.
            default: return zet_in(lees_bool(v), a.ik);
        }
    });
    return uitkomst(std::move(g), std::move(a));
}

Lees<AppRef> lees_app_ref(const Json& w) {
    AppRef a;
    auto g = lees_record(w, "AppRef", app_ref_velden, [&](std::size_t i, const Json& v) -> Lees<void> {
        return zet_in(lees_tekst(v), i == 0 ? a.id : a.naam);
    });
    return uitkomst(std::move(g), std::move(a));
}

// The keys of the object become the keys of the map, and each value goes through lees_register.
Lees<std::map<std::string, RegisterStand>> lees_registers(const Json& w) {
    return lees_kaart<RegisterStand>(w, lees_register);
}

Lees<std::map<std::string, DagSom>> lees_dagen(const Json& w) { return lees_kaart<DagSom>(w, lees_dag_som); }

Lees<std::vector<Apparaat>> lees_apparaten(const Json& w) { return lees_lijst<Apparaat>(w, lees_apparaat); }

Lees<std::vector<std::string>> lees_tekstlijst(const Json& w) { return lees_lijst<std::string>(w, lees_tekst); }

Lees<SyncAntwoord> lees_sync_antwoord(const Json& w) {
    // Refused before lees_record is called, so that anything other than an object gives a type
    // error naming the whole answer.
    if (!w.is_object()) return std::unexpected(verkeerd_type(w, "struct SyncAntwoord"));
    SyncAntwoord a;
    auto g = lees_record(w, "SyncAntwoord", antwoord_velden, [&](std::size_t i, const Json& v) -> Lees<void> {
        switch (i) {
            case 0: return zet_in(lees_int(v), a.versie);
            case 1: return zet_in(lees_int(v), a.tijdperk);
            case 2: return zet_in(lees_bool(v), a.volledig);
            case 3: return zet_in(lees_registers(v), a.registers);
            case 4: return zet_in(lees_tekstlijst(v), a.afgewezen);
            case 5: return zet_in(lees_totalen(v), a.totalen);
            case 6: return zet_in(lees_dagen(v), a.dagen);
            case 7: return zet_in(lees_apparaten(v), a.apparaten);
            default: return zet_in(lees_int(v), a.nu);
        }
    });
    return uitkomst(std::move(g), std::move(a));
}

// A check on the raw JSON, separate from the field "volledig", which it does not look at. It tests
// presence and type, not values: integers for the three keys plus an empty "totalen" object pass,
// while a missing "nu" or one written as text fails.
bool antwoord_volledig(const Json& w) {
    if (!w.is_object()) return false;
    for (auto sleutel : {"versie", "tijdperk", "nu"}) {
        const Json* v = w.zoek(sleutel);
        if (!v || !v->is_int()) return false;
    }
    const Json* t = w.zoek("totalen");
    return t && t->is_object();
}

// Appends to the list and leaves what is already in it, so one list can be filled by repeated
// calls. The keys are the ones lees_app_ref reads back.
void app_ref_json(const AppRef& app, JsonLijst& uit) {
    auto o = Json::object();
    o.voeg_toe("id", app.id);
    o.voeg_toe("naam", app.naam);
    uit.push_back(std::move(o));
}

}  // namespace zindra::kern
