// Opening addresses and the desktop's settings through GIO.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace zindra::platform::gio {

// Has the user's default handler open the address; the failure as text.
std::expected<void, std::string> open_adres(std::string_view adres);

enum class Bureaubladsoort { Gnome, Kde, Anders };

// The desktop by XDG_CURRENT_DESKTOP's list ("ubuntu:GNOME", "KDE", ...).
Bureaubladsoort bureaubladsoort(std::string_view huidig);

// What the user switches on so that other programs may read the browsers:
// the desktop's accessibility ("ondersteunende technologieën").
inline constexpr std::string_view toegankelijkheid_uitleg =
    "Zet in de instellingen van je bureaublad de toegankelijkheid (ondersteunende technologieën) aan "
    "en start je browser daarna opnieuw.";

// Opens the accessibility page of the desktop's own settings (GNOME, KDE);
// where none is known or it cannot be started, the failure is the text that
// tells the user what to switch on.
std::expected<void, std::string> open_toegankelijkheid();

}  // namespace zindra::platform::gio
