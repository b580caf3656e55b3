/*
 * Brackets the source's clock between two readings of system_clock and draws on its random
 * numbers, both directly and through kern::nieuw_id, which must turn them into sixteen lowercase
 * hex digits.
 */
#include "app/basis/bronnen.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

using namespace zindra;

TEST(SysteemBron, ClockMatchesTheSystemClock) {
    auto bron = app::basis::maak_systeem_bron();
    auto voor = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch()).count();
    // The bounds on either side are cut to whole milliseconds, so a reading equal to one of them
    // is right too.
    kern::Moment nu = bron->utc_nu_ms();
    auto na = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_GE(nu, voor);
    EXPECT_LE(nu, na);
}

TEST(SysteemBron, RandomNumbersDifferAndIdsHaveTheirForm) {
    app::basis::SysteemBron bron;
    std::set<std::uint64_t> gezien;
    for (int i = 0; i < 64; ++i) gezien.insert(bron.toeval());
    EXPECT_EQ(gezien.size(), 64u);
    std::string id = kern::nieuw_id(bron);
    EXPECT_EQ(id.size(), 16u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
}
