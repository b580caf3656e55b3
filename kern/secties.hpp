// The named sections in which devices exchange their shared state: the JSON
// cut out of the state for each, how a received value is applied, and how a
// change against the last agreed value is seen.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "kern/boek.hpp"
#include "kern/json.hpp"
#include "kern/staat.hpp"

namespace zindra::kern {

// In the order in which the sync client considers them for sending. "rollen"
// is only ever received and is not among them.
inline constexpr std::array<std::string_view, 6> sectie_namen{"sessie",  "scroll",  "config",
                                                             "sleutel", "vangnet", "bureaublad"};

// None for a name without a section ("rollen" included).
std::optional<Json> sectie_json(std::string_view naam, const Staat& s, const Bureaublad& b, Moment nu);

// Applies a received value; an unknown name changes nothing.
void pas_sectie_toe(std::string_view naam, const Json& w, Staat& s, Bureaublad& b);

const Basis* zoek_register(const std::map<std::string, Basis>& basis, std::string_view naam);

bool sectie_gewijzigd(const std::map<std::string, Basis>& basis, std::string_view naam, const Staat& s,
                      const Bureaublad& b, Moment nu);

// How a copy is adopted. For "sessie", houd_doeldag keeps the later day of the
// last goal celebration of both sides, so that the celebration is not
// repeated; zoals_geleverd takes the source's value as it is.
enum class Overname : std::uint8_t { HoudDoeldag, ZoalsGeleverd };

// Adopts a merged copy.
void neem_sectie_over(std::string_view naam, Staat& doel, Bureaublad& doel_lijsten, const Staat& bron,
                      const Bureaublad& bron_lijsten, Overname overname);

// Holds the settings to their ranges; the vault needs a valid window.
void begrens_config(Configuratie& c);

// The text elements, sorted, without doubles.
std::set<std::string> lees_rollen(const JsonLijst& elementen);

// A platform's application list out of a "bureaublad" value; none when the
// value lacks it or any element does not read.
std::optional<std::vector<AppRef>> lees_app_refs(const Json& bureaublad, std::string_view platform);

// The agreed value of a section as the service holds it. A "bureaublad"
// written by a device that knows no Linux list carries none; the value built
// from our own copy would claim one, and the list would never go out.
Json zoals_gedeeld(std::string_view naam, Json opgebouwd, const Json& ontvangen);

bool dag_som_leeg(const DagSom& d);
bool heeft_haard(const Staat& s);

}  // namespace zindra::kern
