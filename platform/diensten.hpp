// The operating-system services the adapters stand on, one narrow interface
// per service. The program's rules live above these; the desktop itself is
// behind them (the Linux stand-ins here, a simulated desktop in the tests).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zindra::platform {

// A four-character code, the first character in the most significant byte.
using Code = std::uint32_t;
constexpr Code code(const char (&s)[5]) {
    return (Code(static_cast<unsigned char>(s[0])) << 24) | (Code(static_cast<unsigned char>(s[1])) << 16) |
           (Code(static_cast<unsigned char>(s[2])) << 8) | Code(static_cast<unsigned char>(s[3]));
}

// One running application as the window system reports it.
struct Proces {
    std::int32_t pid = 0;
    std::optional<std::string> bundel_id;
    std::optional<std::string> uitvoerbaar;  // the executable's path
    std::optional<std::string> naam;         // the localized name
    std::optional<std::string> bundel_pad;
};

// The signal-0 probe of a process.
enum class ProcesPeiling : std::uint8_t { Leeft, Weg, Onzeker };

// Running applications and the workspace.
class Werkruimte {
public:
    virtual ~Werkruimte() = default;
    virtual std::optional<Proces> voorste() = 0;
    virtual std::optional<Proces> met_pid(std::int32_t pid) = 0;
    // The running instances with this bundle identifier, oldest first.
    virtual std::vector<Proces> met_bundel_id(std::string_view id) = 0;
    // False when the application refused.
    virtual bool verberg(std::int32_t pid) = 0;
    // Unhides and activates; false when it could not.
    virtual bool haal_naar_voren(std::int32_t pid) = 0;
    // Where the application with this bundle identifier is installed.
    virtual std::optional<std::string> app_pad(std::string_view id) = 0;
    virtual void open_url(std::string_view adres) = 0;
    virtual ProcesPeiling peil(std::int32_t pid) = 0;
    // The icon of a file as a 64 by 64 PNG with alpha, or none.
    virtual std::optional<std::string> icoon_png(const std::string& pad) = 0;
};

// A descriptor of an event reply: its type and raw bytes. The text types
// 'utxt' and 'ut16' hold UTF-16 in native byte order, 'utf8' and 'TEXT' bytes.
struct Descriptor {
    Code type = 0;
    std::string data;
};

// An object specifier: `want` of `from`, by `form` with selector `seld`.
struct Objectaanwijzer;
using Selector = std::int32_t;  // an index, or a property code
struct Objectaanwijzer {
    Code want = 0;
    Code form = 0;
    Selector seld = 0;
    std::vector<Objectaanwijzer> from;  // empty: the null descriptor; else one element
};

struct AppleEvent {
    Code klasse = 0;
    Code id = 0;
    std::int32_t pid = 0;
    std::int32_t retour_id = -1;
    std::int32_t transactie = 0;
    Objectaanwijzer direct;
    std::optional<std::string> data;  // the 'data' parameter, as text
};

struct EventAntwoord {
    std::int32_t status = 0;
    bool heeft_data = false;
    std::optional<std::int32_t> fout;  // 'errn'
    std::optional<Descriptor> direct;  // '----'
};

inline constexpr std::uint32_t stuur_wacht_nooit_vragen = 0x13;
inline constexpr std::uint32_t stuur_zonder_toestemmingsvraag = 0x20000;

// Inter-application events and their permission.
class Eventdienst {
public:
    virtual ~Eventdienst() = default;
    virtual EventAntwoord stuur(const AppleEvent& e, std::uint32_t modus, int wachttijd_tikken) = 0;
    // Asks whether (and with `vragen`, lets the user decide whether) events may go to `pid`.
    virtual std::int32_t bepaal_toestemming(std::int32_t pid, bool vragen) = 0;
    // The privacy database's change notification.
    virtual bool abonneer_privacy() = 0;
    // None when the check failed; otherwise whether it changed since the last check.
    virtual std::optional<bool> privacy_gewijzigd() = 0;
};

// Accessibility: for now only the program's trust.
class Toegang {
public:
    virtual ~Toegang() = default;
    virtual bool vertrouwd(bool vraag) = 0;
};

// The monotonic clock that stands still in sleep, and sleeping.
class Tijd {
public:
    virtual ~Tijd() = default;
    virtual std::chrono::nanoseconds monotoon() = 0;
    virtual void slaap(std::chrono::milliseconds duur) = 0;
};

}  // namespace zindra::platform
