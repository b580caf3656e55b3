// Lists of seen start moments: sorted, no value twice, the 8 largest kept.
// They tell two devices whether a round or session of the other is one they
// already know.
#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "kern/json.hpp"
#include "kern/staat.hpp"

namespace zindra::kern {

std::vector<Moment> gesorteerde_stempels(const std::vector<Moment>& lijst, std::initializer_list<OptMoment> extra);
std::vector<Moment> gesorteerde_stempels(const std::vector<Moment>& lijst, const std::vector<Moment>& extra);

// rondesGezien with the running round's start and the last lit round's start.
std::vector<Moment> ronde_stempels(const Staat& s);
// sessiesGezien with the open session's start.
std::vector<Moment> scroll_stempels(const Staat& s);

// The numbers of a section's array member (others skipped), with the extra.
std::vector<Moment> lees_stempels(const Json& sectie, std::string_view sleutel, OptMoment extra);

// Held in the list, or older than everything a full list can show.
bool stempel_bekend(const std::vector<Moment>& lijst, Moment x);

}  // namespace zindra::kern
