// Icons of installed applications as small PNG pictures, drawn from the
// desktop's icon theme.
#pragma once

#include <optional>
#include <string>

namespace zindra::platform::gio {

// The icon theme to draw from; without one only the fallback theme
// ("hicolor") and absolute icon paths are found. The shell names the
// desktop's theme at start-up.
void zet_icoonthema(std::string naam);

// A `maat` x `maat` PNG with an alpha channel of the icon of a file: for a
// desktop entry the icon it names, for any other file the icon of its type.
// The picture keeps its proportions, centred on a transparent square. None
// when the file cannot be read or no icon is found.
std::optional<std::string> icoon_png(const std::string& pad, int maat = 64);

}  // namespace zindra::platform::gio
