// The update sources: a built-in text with one base address per line. Each
// usable line names a release list at "<line>/latest.json"; the program tries
// them from top to bottom.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zindra::app::bijwerken {

// Takes lines off the front of `rest` until one is usable and gives its
// release-list address; none when the text is used up. A line is trimmed of
// blanks, then of trailing "/"; empty lines and lines starting with "#" are
// comments; a line that is no address is skipped.
std::optional<std::string> volgende_bron(std::string_view& rest);

// Every release-list address of the text, in order.
std::vector<std::string> bijwerk_bronnen(std::string_view tekst);

// The first usable line without "https://": the download page shown to the
// user. Empty when there is none.
std::string download_adres(std::string_view tekst);

}  // namespace zindra::app::bijwerken
