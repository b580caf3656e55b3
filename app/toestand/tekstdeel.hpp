// Parts of a JSON text kept between commits: a part is written again only when
// the value it was written from changed, and a document is written around the
// kept parts. Comparing a value is far cheaper than writing it as JSON.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kern/json.hpp"

namespace zindra::app::toestand {

template <class T>
class Tekstdeel {
public:
    // Brings the text up to `bron`; true when it had to be written again.
    template <class Schrijf>
    bool ververs(const T& bron, Schrijf&& schrijf) {
        if (bron_ && *bron_ == bron) return false;
        tekst_ = schrijf(bron);
        bron_ = bron;
        return true;
    }
    const std::string& tekst() const { return tekst_; }

private:
    std::optional<T> bron_;
    std::string tekst_;
};

// A text to put in place of the member at `pad` (keys from the top).
struct Inlas {
    std::vector<std::string_view> pad;
    std::string_view tekst;
};

// Appends `w` as compact JSON, exactly as kern::json_schrijf writes it, but with
// the given texts in place of the members at their paths (whatever `w` holds
// there, usually null).
void schrijf_met_inlassen(const kern::Json& w, std::span<const Inlas> inlassen, std::string& uit);

// A JSON text with holes: the small rest of a document around its large kept
// parts, which are put in only when the whole text is needed. Two skeletons
// that are equal give equal documents around equal parts.
struct Skelet {
    std::string tekst;
    std::vector<std::size_t> gaten;  // where each part goes, in the order of the paths
    bool operator==(const Skelet&) const = default;
};

// Writes `w` as schrijf_met_inlassen would with empty texts at the paths,
// noting where each goes. The paths must be given in the document's order.
void schrijf_skelet(const kern::Json& w, std::span<const std::vector<std::string_view>> paden, Skelet& uit);

// Appends the skeleton with `delen[i]` written in at hole i.
template <class SchrijfDeel>
void vul_skelet_in(const Skelet& s, SchrijfDeel&& schrijf_deel, std::string& uit) {
    std::size_t vanaf = 0;
    for (std::size_t i = 0; i < s.gaten.size(); ++i) {
        uit.append(s.tekst, vanaf, s.gaten[i] - vanaf);
        schrijf_deel(i, uit);
        vanaf = s.gaten[i];
    }
    uit.append(s.tekst, vanaf);
}

// The same as pieces: the skeleton's stretches between the holes, with the
// pieces of part i appended by `delen_van(i, uit)` at hole i. They point into
// the skeleton and the parts, and are valid while those stay unchanged.
template <class DelenVan>
void skelet_delen(const Skelet& s, DelenVan&& delen_van, std::vector<std::string_view>& uit) {
    std::string_view tekst = s.tekst;
    std::size_t vanaf = 0;
    for (std::size_t i = 0; i < s.gaten.size(); ++i) {
        uit.push_back(tekst.substr(vanaf, s.gaten[i] - vanaf));
        delen_van(i, uit);
        vanaf = s.gaten[i];
    }
    uit.push_back(tekst.substr(vanaf));
}

}  // namespace zindra::app::toestand
