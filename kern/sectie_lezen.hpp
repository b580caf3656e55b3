// Forgiving readers for the values of the sync sections: what they cannot read
// is absent, never an error, so one odd member from another device or an older
// version cannot block the whole section.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kern/json.hpp"
#include "kern/staat.hpp"

namespace zindra::kern {

// The member of an object by key; of a key given twice the later value
// counts, as in any JSON map. Null when the value is no object or lacks it.
const Json* lid(const Json& w, std::string_view sleutel);

// A number as a whole i64: integers as they are (an unsigned one beyond the
// range becomes the largest value), fractions rounded half away from zero and
// held to the range. None for anything that is not a number.
std::optional<std::int64_t> lees_getal(const Json& w);
// lees_getal of a member; none when the value is no object or lacks it.
std::optional<std::int64_t> lees_getal_lid(const Json& w, std::string_view sleutel);

// The text elements of an array in order; other elements are skipped.
std::vector<std::string> lees_teksten(const JsonLijst& elementen);

// One opening window, or none when it is no window description.
std::optional<Tijdvak> lees_tijdvak(const Json& w);
std::vector<Tijdvak> lees_tijdvakken(const JsonLijst& elementen);

}  // namespace zindra::kern
