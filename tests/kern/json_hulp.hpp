// Parsing JSON literals in tests.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "kern/json.hpp"

inline zindra::kern::Json js(std::string_view tekst) {
    auto w = zindra::kern::json_lees(tekst);
    EXPECT_TRUE(w) << tekst;
    return w ? *w : zindra::kern::Json();
}
