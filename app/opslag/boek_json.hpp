// The sync ledger's form in the data file, and the writer of queued facts that
// the sync request uses too.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kern/boek.hpp"
#include "kern/json.hpp"
#include "kern/json_lezen.hpp"

namespace zindra::app::opslag {

using kern::Lees;

Lees<kern::Boek> boek_uit_json(const kern::Json& w);
Lees<std::optional<kern::Koppeling>> koppeling_uit_json(const kern::Json& w);
Lees<std::map<std::string, kern::Basis>> basis_uit_json(const kern::Json& w);
Lees<std::map<std::string, kern::Json>> ruw_uit_json(const kern::Json& w);
Lees<kern::Feit> feit_uit_json(const kern::Json& w);
Lees<std::vector<kern::Feit>> feiten_uit_json(const kern::Json& w);
Lees<kern::ServerStand> serverstand_uit_json(const kern::Json& w);
Lees<kern::Totalen> totalen_uit_json(const kern::Json& w);
Lees<kern::Apparaat> apparaat_uit_json(const kern::Json& w);
Lees<std::vector<kern::Apparaat>> apparaten_uit_json(const kern::Json& w);

// Without the parts that grow ("basis" and the server's "dagen" null): for a
// writer that keeps their text apart.
enum class MetGroei : bool { Nee, Ja };
kern::Json boek_naar_json(const kern::Boek& b, MetGroei groei = MetGroei::Ja);
kern::Json basis_naar_json(const std::map<std::string, kern::Basis>& basis);
kern::Json feit_naar_json(const kern::Feit& f);
// Appends the member `naam` to the object `doel`: an array with one object per
// fact, the fact's identifier under "k".
void feiten_naar_json(kern::Json& doel, std::string naam, const std::vector<kern::Feit>& feiten);

}  // namespace zindra::app::opslag
