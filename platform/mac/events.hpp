// Events to browsers: building the request for the front tab's URL, sending
// it with a one-second wait, the memory of each browser process's last answer,
// and reading an address that way.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/apps.hpp"
#include "platform/browserdienst.hpp"
#include "platform/mac/macbureaublad.hpp"

namespace zindra::platform::mac {

struct EventFout {
    enum class Soort : std::uint8_t { Onbeantwoord, Afgewezen };
    using enum Soort;
    Soort soort = Onbeantwoord;
    std::int32_t code = 0;
    bool operator==(const EventFout&) const = default;
};
// "Onbeantwoord(-600)"
std::string beschrijf(const EventFout& f);

inline constexpr std::int32_t fout_geweigerd = -1743;
inline constexpr std::int32_t fout_nooit_gevraagd = -1744;
inline constexpr std::int32_t fout_geen_proces = -600;
inline constexpr std::int32_t fout_verbinding_weg = -609;

enum class AntwoordWijziging : std::uint8_t { Ja, Nee, Vergeet, Laat };

std::optional<Objectaanwijzer> maak_objectaanwijzer(Code want, Code form, Selector seld,
                                                    std::optional<Objectaanwijzer> from);
std::optional<Objectaanwijzer> eigenschap_van(Code eigenschap, std::optional<Objectaanwijzer> from);
// The URL of the front tab of window 1, with event identifier `id`.
std::optional<AppleEvent> maak_event(std::int32_t pid, Code id, const TabTermen& termen);

using EventUitkomst = std::expected<std::optional<Descriptor>, EventFout>;
EventUitkomst stuur_event(Macbureaublad& p, const std::optional<AppleEvent>& e, Vragen vragen);
// The front tab's address text; none when the reply holds no usable text.
std::expected<std::optional<std::string>, EventFout> stuur_leesvraag(Macbureaublad& p, std::int32_t pid,
                                                                     const TabTermen& termen, Vragen vragen);

void onthoud_antwoord(Macbureaublad& p, const LopendeApp& app, AntwoordWijziging w);
// The caller holds the memory's lock.
void vergeet_antwoorden(BrowserGeheugen& g, std::string_view id_klein);
// The caller holds the memory's lock.
bool tcc_gewijzigd(Macbureaublad& p);

AdresUitslag lees_adres_per_event(Macbureaublad& p, const LopendeApp& app);

}  // namespace zindra::platform::mac
