// The browsers as the guard and the permission commands need them: the front
// tab's address, sending that tab elsewhere, the permission to do both, and
// the installed copy of a known browser. One service per desktop: on Linux
// through the accessibility bus (platform/linux), in the macOS-shaped adapters
// through events and accessibility elements (platform/mac).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/apps.hpp"

namespace zindra::platform {

struct AdresUitslag {
    enum class Soort : std::uint8_t { Adres, Niets, GeenToestemming, Onleesbaar };
    using enum Soort;
    Soort soort = Niets;
    std::string adres;
    static AdresUitslag met(std::string a) { return {Adres, std::move(a)}; }
    bool operator==(const AdresUitslag&) const = default;
};

enum class ToestemmingStand : std::uint8_t { Gegeven = 0, Geweigerd = 1, NogNietGevraagd = 2, NietActief = 3, NietNodig = 4 };

struct GeinstalleerdeBrowser {
    std::string id;
    std::string naam;
    bool ondersteund = false;
    bool actief = false;
    BrowserSoort soort = BrowserSoort::Chromium;
};

class Browserdienst {
public:
    virtual ~Browserdienst() = default;
    // The front tab's address of a running browser (`app.soort` is not Geen).
    virtual AdresUitslag lees(const LopendeApp& app) = 0;
    // Sends the front tab to `adres`, an http(s) address without control
    // characters (checked by the caller). `kort`, when not empty, leads to
    // the same page by a shorter way (checked alike): a desktop that must
    // type the address key by key types that one.
    virtual std::expected<void, std::string> verleg(const LopendeApp& app, std::string_view adres,
                                                    std::string_view kort) = 0;
    // Whether the program may read this known browser's tabs; with `vragen`
    // the desktop may ask the user, and the call blocks until answered.
    virtual ToestemmingStand toestemming(const BekendeBrowser& rij, Vragen vragen) = 0;
    // Whether this browser reads its tabs only after a restart now that the
    // permission was given (`was_gegeven`: it was given before the request).
    virtual bool moet_herstarten(const BekendeBrowser& rij, bool was_gegeven) = 0;
    // The installed copy of a known browser, none when it is not installed;
    // whether it runs (`actief`) is the caller's to ask.
    virtual std::optional<GeinstalleerdeBrowser> installatie(const BekendeBrowser& rij) = 0;
};

}  // namespace zindra::platform
