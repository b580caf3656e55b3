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

namespace zindra::app {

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

}  // namespace zindra::app
