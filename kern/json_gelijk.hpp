// Equality of JSON values as the sync means it: objects compare as maps (key
// order plays no part), numbers only within one kind (1 and 1.0 differ).
#pragma once

#include "kern/json.hpp"

namespace zindra::kern {

bool json_gelijk(const Json& a, const Json& b);

}  // namespace zindra::kern
