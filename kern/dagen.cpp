#include "kern/dagen.hpp"

#include <atomic>

namespace zindra::kern {

namespace {

// Stamps only need to differ; one counter for every map keeps a stamp from
// one map from ever being taken for another's.
std::atomic<std::uint64_t> teller{0};
std::uint64_t nieuw_stempel() { return teller.fetch_add(1, std::memory_order_relaxed) + 1; }

// Long enough for the few days a pass changes, short enough to stay small.
constexpr std::size_t journaal_max = 64;

}  // namespace

Dagen::Dagen() : stempel_(nieuw_stempel()), begin_(stempel_) {}

Dagen::Dagen(Kaart kaart) : kaart_(std::move(kaart)), stempel_(nieuw_stempel()), begin_(stempel_) {}

Dagen::Dagen(Dagen&& o) noexcept
    : kaart_(std::move(o.kaart_)), stempel_(o.stempel_), begin_(o.begin_), journaal_(std::move(o.journaal_)) {
    o.kaart_.clear();
    o.vergeet_journaal();
}

Dagen& Dagen::operator=(const Dagen& o) {
    if (this != &o) *this = Kaart(o.kaart_);
    return *this;
}

Dagen& Dagen::operator=(Dagen&& o) {
    if (this != &o) {
        *this = std::move(o.kaart_);
        o.kaart_.clear();
        o.vergeet_journaal();
    }
    return *this;
}

Dagen& Dagen::operator=(Kaart kaart) {
    // Both maps in key order: the days that differ are journalled, unless
    // there are too many to be worth it.
    std::vector<const std::string*> anders;
    auto a = kaart_.begin(), b = kaart.begin();
    while ((a != kaart_.end() || b != kaart.end()) && anders.size() <= journaal_max) {
        if (b == kaart.end() || (a != kaart_.end() && a->first < b->first)) {
            anders.push_back(&a->first);
            ++a;
        } else if (a == kaart_.end() || b->first < a->first) {
            anders.push_back(&b->first);
            ++b;
        } else {
            if (!(a->second == b->second)) anders.push_back(&a->first);
            ++a;
            ++b;
        }
    }
    if (anders.size() > journaal_max) {
        kaart_ = std::move(kaart);
        vergeet_journaal();
        return *this;
    }
    for (const std::string* k : anders) noteer(*k);  // before the keys go with the old map
    kaart_ = std::move(kaart);
    return *this;
}

DagStats& Dagen::operator[](const std::string& k) {
    noteer(k);
    return kaart_[k];
}

void Dagen::insert_or_assign(const std::string& k, const DagStats& d) {
    noteer(k);
    kaart_.insert_or_assign(k, d);
}

std::size_t Dagen::erase(const std::string& k) {
    if (!kaart_.contains(k)) return 0;
    noteer(k);
    return kaart_.erase(k);
}

void Dagen::clear() {
    if (kaart_.empty()) return;
    kaart_.clear();
    vergeet_journaal();
}

std::optional<std::vector<std::string>> Dagen::gewijzigd_sinds(std::uint64_t sinds) const {
    std::vector<std::string> uit;
    if (sinds == stempel_) return uit;
    std::size_t i = 0;
    if (sinds != begin_) {
        while (i < journaal_.size() && journaal_[i].first != sinds) ++i;
        if (i == journaal_.size()) return std::nullopt;
        ++i;
    }
    for (; i < journaal_.size(); ++i) uit.push_back(journaal_[i].second);
    return uit;
}

void Dagen::noteer(const std::string& k) {
    if (journaal_.size() == journaal_max) {
        // The older half goes; what changed before it is no longer told.
        begin_ = journaal_[journaal_max / 2 - 1].first;
        journaal_.erase(journaal_.begin(), journaal_.begin() + journaal_max / 2);
    }
    stempel_ = nieuw_stempel();
    journaal_.emplace_back(stempel_, k);
}

void Dagen::vergeet_journaal() {
    stempel_ = nieuw_stempel();
    begin_ = stempel_;
    journaal_.clear();
}

}  // namespace zindra::kern
