/*
 * Flattens sway's JSON tree into a list of windows. A recursive walk hands each node to
 * venster_van, which decides from the node alone whether it is a window, and then adds what only
 * the position in the tree can tell: hidden and floating. A container read straight from an event
 * has no ancestors to look at, so its verborgen stays false.
 */
#include "platform/linux/dienst/sway/sway_boom.hpp"

#include <limits>
#include <string_view>

namespace zindra::platform::linuxos::dienst::sway {

namespace {

// sway's own workspace for the scratchpad.
constexpr std::string_view kladblok = "__i3_scratch";
// Deeper than any layout a person builds; a deeper tree is not followed.
constexpr int max_diepte = 64;

std::string tekst(const Json& j, const char* sleutel) {
    auto it = j.find(sleutel);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Hidden is inherited: below the scratchpad workspace it stays true at any depth.
void verzamel(const Json& knoop, bool verborgen, bool zwevend, int diepte, std::vector<Venster>& uit) {
    if (!knoop.is_object() || diepte > max_diepte) return;
    verborgen = verborgen || tekst(knoop, "name") == kladblok;
    if (auto v = venster_van(knoop)) {
        v->verborgen = verborgen;
        v->zwevend = v->zwevend || zwevend;
        uit.push_back(std::move(*v));
    }
    for (const char* soort : {"nodes", "floating_nodes"}) {
        auto it = knoop.find(soort);
        if (it == knoop.end() || !it->is_array()) continue;
        // Floating is decided anew per list, not inherited: a child under "nodes" of a floating
        // container is passed false.
        for (const auto& kind : *it) verzamel(kind, verborgen, std::string_view(soort) == "floating_nodes", diepte + 1, uit);
    }
}

}  // namespace

std::optional<Venster> venster_van(const Json& c) {
    if (!c.is_object()) return std::nullopt;
    auto pid = c.find("pid");
    auto id = c.find("id");
    if (pid == c.end() || !pid->is_number_integer() || id == c.end() || !id->is_number_integer()) return std::nullopt;
    auto p = pid->get<std::int64_t>();
    // Checked before the cast: 2147483648 would no longer fit the 32-bit pid.
    if (p < 1 || p > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    Venster v;
    v.con_id = id->get<std::int64_t>();
    v.pid = static_cast<std::int32_t>(p);
    v.klasse = tekst(c, "app_id");
    // A missing or null app_id reads as empty, which sends an X11 client to its class.
    if (v.klasse.empty())
        if (auto eig = c.find("window_properties"); eig != c.end() && eig->is_object()) v.klasse = tekst(*eig, "class");
    auto f = c.find("focused");
    v.gefocust = f != c.end() && f->is_boolean() && f->get<bool>();
    v.zwevend = tekst(c, "type") == "floating_con";
    return v;
}

std::vector<Venster> vensters_van(const Json& boom) {
    std::vector<Venster> uit;
    verzamel(boom, false, false, 0, uit);
    return uit;
}

}  // namespace zindra::platform::linuxos::dienst::sway
