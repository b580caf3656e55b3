// The macOS-shaped desktop as its adapters see it: its services, where their
// records go, and the adapters' own memory (dictionaries read, last answers
// per browser process, the Gecko walks). One per desktop, so a test can run
// two side by side.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/mac/diensten.hpp"
#include "platform/mac/gecko_staat.hpp"
#include "platform/platform.hpp"

namespace zindra::platform::mac {

inline constexpr std::string_view doel_browser = "zindra_platform::mac::browser";
inline constexpr std::string_view doel_events = "zindra_platform::mac::events";
inline constexpr std::string_view doel_gecko = "zindra_platform::mac::gecko";

struct TabTermen {
    Code vensterklasse = code("cwin");
    Code tabbladterm = code("acTa");
    Code adresterm = code("URL ");
    bool operator==(const TabTermen&) const = default;
};

struct LaatsteAntwoord {
    std::string id;  // lower case
    std::chrono::nanoseconds sinds{0};
    bool toegestaan = false;
};

// Guarded by `slot`, which is held only around a lookup or an update and
// never while a file is read or an event waits.
struct BrowserGeheugen {
    struct Woordenboek {
        bool gevonden = false;
        TabTermen termen;
    };
    std::mutex slot;
    std::unordered_map<std::string, Woordenboek> woordenboeken;  // key: lower-case bundle id
    std::unordered_map<std::int32_t, LaatsteAntwoord> antwoorden;
    bool privacy_bekeken = false;
    bool privacy_geabonneerd = false;
};

class Macbureaublad {
public:
    using Logger = Platform::Logger;

    Macbureaublad(Werkruimte& w, Eventdienst& e, Toegang& t, Tijd& klok, Logger log = {})
        : werkruimte(w), events(e), toegang(t), tijd(klok), log_(std::move(log)) {}
    Macbureaublad(const Macbureaublad&) = delete;
    Macbureaublad& operator=(const Macbureaublad&) = delete;

    Werkruimte& werkruimte;
    Eventdienst& events;
    Toegang& toegang;
    Tijd& tijd;
    BrowserGeheugen geheugen;
    GeckoGeheugen gecko;

    void log(LogNiveau n, std::string_view doel, const std::string& tekst) const {
        if (log_) log_(n, doel, tekst);
    }

private:
    Logger log_;
};

}  // namespace zindra::platform::mac
