#include "kern/dagen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace zindra::kern;

namespace {

// The journal may repeat a day and keeps no order: compared as a set.
std::optional<std::set<std::string>> sinds(const Dagen& d, std::uint64_t stempel) {
    auto g = d.gewijzigd_sinds(stempel);
    if (!g) return std::nullopt;
    return std::set<std::string>(g->begin(), g->end());
}

using Set = std::set<std::string>;

}  // namespace

TEST(Dagen, EveryWayOfChangingADayIsJournalled) {
    Dagen d{{"2026-12-01", {1}}, {"2026-12-02", {2}}};
    struct Geval {
        const char* wat;
        void (*verander)(Dagen&);
        Set dagen;
    } gevallen[] = {
        {"index", [](Dagen& x) { x["2026-12-03"].rounds = 3; }, {"2026-12-03"}},
        {"insert_or_assign", [](Dagen& x) { x.insert_or_assign("2026-12-01", {9}); }, {"2026-12-01"}},
        {"erase", [](Dagen& x) { x.erase("2026-12-02"); }, {"2026-12-02"}},
        {"erase of a missing day", [](Dagen& x) { x.erase("1999-01-01"); }, {}},
        // An assignment names the days that differ: added, removed, changed.
        {"assignment", [](Dagen& x) { x = Dagen::Kaart{{"2026-12-01", {9}}, {"2026-12-03", {4}}, {"2026-12-04", {1}}}; },
         {"2026-12-03", "2026-12-04"}},
        {"an equal assignment", [](Dagen& x) { x = Dagen::Kaart(x.kaart()); }, {}},
    };
    for (const auto& g : gevallen) {
        SCOPED_TRACE(g.wat);
        auto voor = d.stempel();
        g.verander(d);
        EXPECT_EQ(sinds(d, voor), g.dagen);
        EXPECT_EQ(sinds(d, d.stempel()), Set{});
    }
    // Further back: everything since, together.
    Dagen e{{"a", {1}}};
    auto begin = e.stempel();
    e["b"].rounds = 1;
    e["c"].rounds = 1;
    EXPECT_EQ(sinds(e, begin), (Set{"b", "c"}));
}

TEST(Dagen, WhatCannotBeToldIsSaidSo) {
    Dagen d{{"a", {1}}};
    Dagen ander{{"a", {1}}};
    EXPECT_EQ(sinds(d, ander.stempel()), std::nullopt) << "another map's stamp";

    auto voor = d.stempel();
    d.clear();
    EXPECT_EQ(sinds(d, voor), std::nullopt) << "cleared";

    voor = d.stempel();
    for (int i = 0; i < 100; ++i) d[std::to_string(i)].rounds = i;
    EXPECT_EQ(sinds(d, voor), std::nullopt) << "too many changes since";
    auto recent = d.stempel();
    d["x"].rounds = 1;
    EXPECT_EQ(sinds(d, recent), Set{"x"}) << "the recent past is still told";

    voor = d.stempel();
    Dagen::Kaart veel;
    for (int i = 0; i < 200; ++i) veel[std::to_string(i + 1000)] = {1};
    d = veel;
    EXPECT_EQ(sinds(d, voor), std::nullopt) << "replaced by a map that differs in many days";
    EXPECT_EQ(d, veel);
}

TEST(Dagen, ACopyCarriesItsSourcesHistory) {
    Dagen d{{"a", {1}}};
    auto gezien = d.stempel();
    Dagen kopie = d;  // as the sync round copies the state
    kopie["b"].rounds = 2;
    d["c"].rounds = 3;  // the original moved on meanwhile
    EXPECT_EQ(sinds(kopie, gezien), Set{"b"});
    auto na_c = d.stempel();
    // The copy put back: the days it differs in from what was there.
    d = kopie;
    EXPECT_EQ(sinds(d, na_c), (Set{"b", "c"}));
    EXPECT_NE(d.stempel(), kopie.stempel()) << "an assignment is a change of its own";

    Dagen verhuisd = std::move(kopie);
    EXPECT_EQ(sinds(verhuisd, gezien), Set{"b"});
    EXPECT_TRUE(kopie.empty());  // NOLINT: the moved-from map is empty and fresh
    EXPECT_EQ(sinds(kopie, gezien), std::nullopt);
}
