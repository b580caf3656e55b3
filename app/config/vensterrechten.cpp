/*
 * Answers what a page may ask by exact, case-sensitive lookup in the lists the struct points to. A
 * command or window action passes only when the window label is listed too, so an unknown label is
 * refused both.
 */
#include "app/config/vensterrechten.hpp"

#include <algorithm>

namespace zindra::app::config {

namespace {
bool bevat(std::span<const std::string_view> lijst, std::string_view w) { return std::ranges::find(lijst, w) != lijst.end(); }
}  // namespace

bool Vensterrechten::is_venster(std::string_view label) const { return bevat(vensters, label); }

bool Vensterrechten::mag_opdracht(std::string_view label, std::string_view opdracht) const {
    return is_venster(label) && bevat(opdrachten, opdracht);
}

bool Vensterrechten::mag_vensteractie(std::string_view label, std::string_view actie) const {
    return is_venster(label) && bevat(acties, actie);
}

}  // namespace zindra::app::config
