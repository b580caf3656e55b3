// The JSON text of a map of days, kept between commits in blocks of one month
// (the first seven bytes of the day key): a change of a few days writes their
// blocks again, and a map whose stamp did not move is not even looked at.
// Comparing or writing every day of a long history on each commit would cost
// more than the commit's own writes. The blocks lie one after the other in one
// text, so the whole map goes out as one piece (a write from hundreds of small
// pieces costs the kernel more than from one); a change moves only the blocks
// from the first changed one on, usually just the current month at the end.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kern/dagen.hpp"

namespace zindra::app::toestand {

// The block a day key belongs to: its month, the key's first seven bytes (a
// shorter key is a block of its own). Blocks in byte order hold their keys in
// byte order, so the blocks of a map follow each other like its days.
inline constexpr std::size_t dag_blok_lengte = 7;
inline std::string_view dag_blok(std::string_view dag) { return dag.substr(0, std::min(dag.size(), dag_blok_lengte)); }

// Calls f(key, day) for the days of one block, in key order.
template <class F>
void voor_dagen_van_blok(const kern::Dagen& dagen, const std::string& blok, F&& f) {
    // A key shorter than a block name is a block of its own, so longer keys
    // after it are skipped.
    for (auto it = dagen.lower_bound(blok); it != dagen.end() && it->first.starts_with(blok); ++it)
        if (dag_blok(it->first) == blok) f(it->first, it->second);
}

// The order of a day's members: the data file's declaration order, or the
// view model's ascending key order.
enum class DagVolgorde : bool { Opslag, Gesorteerd };

class DagenTekst {
public:
    explicit DagenTekst(DagVolgorde volgorde) : volgorde_(volgorde) {}

    // Brings the text up to `dagen`; true when it changed.
    bool ververs(const kern::Dagen& dagen);
    // The whole map's text, exactly as the JSON writer writes it.
    const std::string& tekst() const { return tekst_; }
    // The same text as one piece appended to `uit`; it stays valid until the
    // next ververs.
    void delen_in(std::vector<std::string_view>& uit) const { uit.emplace_back(tekst_); }
    std::size_t grootte() const { return tekst_.size(); }

private:
    // Where a block's days lie in the text (without the comma before them).
    struct Plek {
        std::size_t begin = 0;
        std::size_t lengte = 0;
    };
    std::string_view blok_tekst(const Plek& p) const { return std::string_view(tekst_).substr(p.begin, p.lengte); }
    void schrijf_blok(const kern::Dagen& dagen, const std::string& blok, std::string& uit) const;
    bool alles_opnieuw(const kern::Dagen& dagen);

    DagVolgorde volgorde_;
    std::optional<std::uint64_t> stempel_;
    std::map<std::string, Plek> blokken_;  // block name to its place in the text
    std::string tekst_ = "{}";             // the whole map, blocks comma-separated
};

}  // namespace zindra::app::toestand
