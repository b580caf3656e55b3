// The operating-system services the guard and the commands stand on, one
// narrow interface per service, described by what the program needs of them:
// the running applications and their windows (front application, hiding,
// bringing back), the user's permission to read other applications, and the
// clock. The program's rules live above these; each desktop's back ends live
// below them (platform/linux for this computer, platform/mac for the
// simulated desktop of the macOS-shaped adapters).
#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zindra::platform {

// The web engine a process carries, known from what it mapped (its
// executable and libraries), which a user cannot change with a flag.
enum class Webmotor : std::uint8_t { Geen, Gecko, Chromium, WebKit };

// One running application as the desktop reports it.
struct Proces {
    std::int32_t pid = 0;
    // The application's id: a desktop-file id without ".desktop" on Linux, a
    // bundle identifier on macOS.
    std::optional<std::string> app_id;
    std::optional<std::string> uitvoerbaar;  // the executable's path
    std::optional<std::string> naam;         // the localized name
    // Where the application is installed: its desktop entry, or its bundle.
    std::optional<std::string> app_pad;
    // The engine, where the desktop can tell; none leaves the browser table
    // to decide.
    std::optional<Webmotor> motor{};
    // The application id its executable alone gives (the launch record and
    // the window class are the user's to set); none when that is app_id.
    std::optional<std::string> programma_id{};
    // The engine is carried by a program built on it (an Electron, CEF or Qt
    // WebEngine program, a WebKitGTK mail or help program), not by a
    // browser's own build: it is a browser only where its window shows one.
    bool ingebed = false;
    // A browser's own build (Firefox's, Chromium's, GNOME Web's), whose tabs
    // the desktop can read: showing nothing to read is a page still loading
    // or a browser that hangs, not one that cannot be read.
    bool browserbouw = false;
};

// How a call that acts on the desktop ended: done, refused, or no answer in
// time (the service that carries the desktop's clients hung or went, and is
// being replaced). Only the last is worth asking again at once; read as a
// truth value it is whether the call was done.
struct Afloop {
    enum class Soort : std::uint8_t { Gedaan, Geweigerd, GeenAntwoord };
    using enum Soort;
    Soort soort = Geweigerd;

    constexpr Afloop(Soort s) : soort(s) {}
    // A back end that can only say yes or no.
    template <std::same_as<bool> B>
    constexpr Afloop(B gedaan) : soort(gedaan ? Soort::Gedaan : Soort::Geweigerd) {}
    constexpr explicit operator bool() const { return soort == Soort::Gedaan; }
    constexpr bool operator==(const Afloop&) const = default;
};

// The signal-0 probe of a process.
enum class ProcesPeiling : std::uint8_t { Leeft, Weg, Onzeker };

// How a wait for a change of the front application ended: news came, the
// time ran out, or the desktop gives no such news (and nothing was waited).
enum class Wekking : std::uint8_t { Verandering, Verstreken, Onbekend };

// Running applications and their windows.
class Werkruimte {
public:
    virtual ~Werkruimte() = default;
    virtual std::optional<Proces> voorste() = 0;
    virtual std::optional<Proces> met_pid(std::int32_t pid) = 0;
    // The running instances with this application id, oldest first.
    virtual std::vector<Proces> met_app_id(std::string_view id) = 0;
    virtual Afloop verberg(std::int32_t pid) = 0;
    // Unhides and activates.
    virtual Afloop haal_naar_voren(std::int32_t pid) = 0;
    // Whether a window of the process is on screen, not hidden; none where
    // the desktop cannot tell.
    virtual std::optional<bool> toont(std::int32_t pid) {
        (void)pid;
        return std::nullopt;
    }
    // Raises the program's own front window (the lock window) above the
    // others, where the window system must do it for the program: a Wayland
    // compositor ignores a raise the program asks of its own windows. Done
    // where nothing needs doing.
    virtual Afloop verhef_eigen() = 0;
    // Where the application with this id is installed.
    virtual std::optional<std::string> app_pad(std::string_view id) = 0;
    virtual void open_url(std::string_view adres) = 0;
    virtual ProcesPeiling peil(std::int32_t pid) = 0;
    // The icon of a file as a 64 by 64 PNG with alpha, or none.
    virtual std::optional<std::string> icoon_png(const std::string& pad) = 0;
    // The applications that showed a new window since the last call, where
    // the desktop tells: a window that opens without the focus is in sight
    // all the same. Empty where the desktop does not tell.
    virtual std::vector<Proces> verschenen() { return {}; }
    // Waits at most `duur` for news that the front application may have
    // changed since the last wait. Only a hint, never needed for a correct
    // read; where the desktop gives no such news: Onbekend at once, and the
    // caller sleeps on its own clock.
    virtual Wekking wacht_op_verandering(std::chrono::milliseconds duur) {
        (void)duur;
        return Wekking::Onbekend;
    }
};

// Whether a permission check may ask the user (or let the desktop switch the
// permission on itself), or only looks.
enum class Vragen : std::uint8_t { Niet, Mag };

// The user's permission to read and drive other applications: the desktop's
// accessibility switch on Linux, the accessibility trust on macOS.
class Vertrouwen {
public:
    virtual ~Vertrouwen() = default;
    virtual bool vertrouwd(Vragen vraag) = 0;
};

// The monotonic clock that stands still in sleep, and sleeping.
class Tijd {
public:
    virtual ~Tijd() = default;
    virtual std::chrono::nanoseconds monotoon() = 0;
    virtual void slaap(std::chrono::milliseconds duur) = 0;
};

}  // namespace zindra::platform
