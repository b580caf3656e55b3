// The records of a sync service's reply and their strict readers. Any fault
// fails the whole reply: a half-read reply must never be merged.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kern/boek.hpp"
#include "kern/json.hpp"
#include "kern/json_lezen.hpp"
#include "kern/staat.hpp"

namespace zindra::kern {

// One section's value as the service holds it.
struct RegisterStand {
    Json w;            // the section's value, null included
    std::int64_t v = 0;  // its version at the service
    std::string door;  // the device that wrote it
    bool operator==(const RegisterStand&) const = default;
};

struct SyncAntwoord {
    std::int64_t versie = 0;
    std::int64_t tijdperk = 0;
    bool volledig = false;  // "dagen" is complete: replace, do not update
    std::map<std::string, RegisterStand> registers;
    std::vector<std::string> afgewezen;  // names of sections the service did not take
    Totalen totalen;
    std::map<std::string, DagSom> dagen;
    std::vector<Apparaat> apparaten;
    Moment nu = 0;
    bool operator==(const SyncAntwoord&) const = default;
};

// Member index of each record's key, in declaration order; none for a key the
// record skips.
std::optional<std::size_t> antwoord_veld(std::string_view sleutel);
std::optional<std::size_t> register_veld(std::string_view sleutel);
std::optional<std::size_t> dag_som_veld(std::string_view sleutel);
std::optional<std::size_t> totalen_veld(std::string_view sleutel);
std::optional<std::size_t> apparaat_veld(std::string_view sleutel);
std::optional<std::size_t> app_ref_veld(std::string_view sleutel);

Lees<RegisterStand> lees_register(const Json& w);
Lees<DagSom> lees_dag_som(const Json& w);
Lees<Totalen> lees_totalen(const Json& w);
Lees<Apparaat> lees_apparaat(const Json& w);
Lees<AppRef> lees_app_ref(const Json& w);

Lees<std::map<std::string, RegisterStand>> lees_registers(const Json& w);
Lees<std::map<std::string, DagSom>> lees_dagen(const Json& w);
Lees<std::vector<Apparaat>> lees_apparaten(const Json& w);
Lees<std::vector<std::string>> lees_tekstlijst(const Json& w);

// The whole reply, member by member. The service's reply must also pass
// antwoord_volledig first.
Lees<SyncAntwoord> lees_sync_antwoord(const Json& w);

// A reply worth reading: an object whose "versie", "tijdperk" and "nu" are
// integers in the signed 64-bit range and whose "totalen" is an object.
bool antwoord_volledig(const Json& w);

// {"id", "naam"} appended to a JSON array.
void app_ref_json(const AppRef& app, JsonLijst& uit);

}  // namespace zindra::kern
