// The engine family that decides how a browser's tabs are read. Plain value;
// the core keeps it so the lock window's target can name it without the
// platform layer.
#pragma once

#include <cstdint>

namespace zindra::kern {

// Geen for an application that is no browser.
enum class BrowserSoort : std::uint8_t { Chromium = 0, Safari = 1, Firefox = 2, Geen = 3 };

}  // namespace zindra::kern
