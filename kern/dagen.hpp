// A day's counters and the map of days that holds them (the state's "stats",
// the sync service's day sums). The map keeps a short journal of the days it
// changed, so a writer that keeps the map's text can rewrite only the days
// that changed instead of comparing or writing every day of the history.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zindra::kern {

struct DagStats {
    std::int64_t rounds = 0;
    std::int64_t aborted = 0;
    std::int64_t focusMinutes = 0;
    std::int64_t earnedMinutes = 0;
    std::int64_t spentMinutes = 0;
    std::int64_t sleutels = 0;
    bool operator==(const DagStats&) const = default;
};

// Day key to counters, in byte order of the keys. Reading is that of a
// std::map; every change goes through the members below and is journalled.
//
// Each content a map has is named by a stamp from one counter for the whole
// process. A copy keeps its source's stamp and journal (it holds the same
// content); an assignment is a change like any other and journals the days in
// which the new content differs from the old.
class Dagen {
public:
    using Kaart = std::map<std::string, DagStats>;
    using const_iterator = Kaart::const_iterator;

    Dagen();
    Dagen(Kaart kaart);  // NOLINT: a plain map reads as days
    Dagen(std::initializer_list<Kaart::value_type> l) : Dagen(Kaart(l)) {}
    Dagen(const Dagen&) = default;
    Dagen(Dagen&& o) noexcept;
    Dagen& operator=(const Dagen& o);
    Dagen& operator=(Dagen&& o);
    Dagen& operator=(Kaart kaart);
    Dagen& operator=(std::initializer_list<Kaart::value_type> l) { return *this = Kaart(l); }

    const Kaart& kaart() const { return kaart_; }
    operator const Kaart&() const { return kaart_; }  // NOLINT: reads as the map it is
    const_iterator begin() const { return kaart_.begin(); }
    const_iterator end() const { return kaart_.end(); }
    const_iterator find(const std::string& k) const { return kaart_.find(k); }
    const_iterator lower_bound(const std::string& k) const { return kaart_.lower_bound(k); }
    bool contains(const std::string& k) const { return kaart_.contains(k); }
    std::size_t count(const std::string& k) const { return kaart_.count(k); }
    const DagStats& at(const std::string& k) const { return kaart_.at(k); }
    std::size_t size() const { return kaart_.size(); }
    bool empty() const { return kaart_.empty(); }

    // The day, made when missing; counted as changed.
    DagStats& operator[](const std::string& k);
    void insert_or_assign(const std::string& k, const DagStats& d);
    std::size_t erase(const std::string& k);
    void clear();

    bool operator==(const Dagen& o) const { return kaart_ == o.kaart_; }
    bool operator==(const Kaart& o) const { return kaart_ == o; }

    // The stamp of the content the map holds now.
    std::uint64_t stempel() const { return stempel_; }
    // The days changed since the content stamped `sinds` (held by this map or
    // by the map it was copied from), possibly repeated and in no order; none
    // when that cannot be told (a stamp too far back, or never this map's).
    std::optional<std::vector<std::string>> gewijzigd_sinds(std::uint64_t sinds) const;

private:
    void noteer(const std::string& k);
    void vergeet_journaal();

    Kaart kaart_;
    std::uint64_t stempel_;
    std::uint64_t begin_;  // every change after this stamp is in the journal
    std::vector<std::pair<std::uint64_t, std::string>> journaal_;
};

}  // namespace zindra::kern
