// One desktop as the adapters see it: its services, where their records go,
// and the adapters' own memory (dictionaries read, last answers per browser
// process). One per application, so a test can run two side by side.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/diensten.hpp"
#include "platform/gecko_staat.hpp"

namespace zindra::platform {

enum class LogNiveau : std::uint8_t { Waarschuwing, Info, Debug };

inline constexpr std::string_view doel_browser = "zindra_platform::mac::browser";
inline constexpr std::string_view doel_events = "zindra_platform::mac::events";
inline constexpr std::string_view doel_gecko = "zindra_platform::mac::gecko";

class Tabdienst;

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

class Platform {
public:
    using Logger = std::function<void(LogNiveau, std::string_view doel, const std::string& tekst)>;

    Platform(Werkruimte& w, Eventdienst& e, Toegang& t, Tijd& klok, Logger log = {})
        : werkruimte(w), events(e), toegang(t), tijd(klok), log_(std::move(log)) {}
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    Werkruimte& werkruimte;
    Eventdienst& events;
    Toegang& toegang;
    Tijd& tijd;
    BrowserGeheugen geheugen;
    GeckoGeheugen gecko;
    // A desktop whose accessibility bus reads and drives the browsers itself
    // (Linux); none where browsers are read through events and the Gecko walks.
    Tabdienst* tabs = nullptr;
    // What this session cannot enforce of what the lock claims, as one line
    // for the user; none when everything works. Makes no system call.
    std::function<std::optional<std::string>()> beperking;

    void log(LogNiveau n, std::string_view doel, const std::string& tekst) const {
        if (log_) log_(n, doel, tekst);
    }

private:
    Logger log_;
};

// This computer's desktop: the Linux stand-ins, made on first use. `log` is
// taken from the first call only.
Platform& systeem_platform(Platform::Logger log = {});

}  // namespace zindra::platform
