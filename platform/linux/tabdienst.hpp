// A desktop whose accessibility bus reads and drives browsers itself (Linux's
// AT-SPI): the front tab's address, typing an address into the address field,
// and the road without synthesised keys (open the address in the running
// browser, then close the old tab through its close button). The program's
// rules around these steps (permission, the arrival check, the fallback) live
// in tab_browsers.hpp; the service only answers what the browser shows.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/apps.hpp"

namespace zindra::platform::linuxos {

struct TabLezing {
    enum class Soort : std::uint8_t {
        Adres,    // the front tab's address, as the browser shows it
        Niets,    // nothing to read this time (loading, no window, two pages in view)
        GeenBoom, // the browser shows no accessible tree at all
        Stil,     // the browser did not answer in time, or is left alone for a while after that
    };
    using enum Soort;
    Soort soort = Niets;
    std::string adres;
    // The active window shows a browser's address field: Firefox's or
    // Chromium's own, or an editable line in a tool bar beside page tabs,
    // outside the page. A program built on a browser engine shows none.
    bool adresbalk = false;
    bool operator==(const TabLezing&) const = default;
};

enum class Typuitslag : std::uint8_t {
    Gezet,        // the field holds exactly the address
    GeenToetsen,  // keys cannot be typed in this session, or the browser is not the active window
    Mislukt,      // no field, or it did not take the address in time
    Stil,         // the browser did not answer in time
};

class Tabdienst {
public:
    virtual ~Tabdienst() = default;
    // The process whose window is active, where the window system itself
    // cannot say (a Wayland session, X without a window manager).
    virtual std::optional<std::int32_t> actieve_pid() = 0;
    virtual TabLezing lees(std::int32_t pid, BrowserSoort soort) = 0;
    // Selects the address field of the active window and types `adres`;
    // waits until the field holds exactly it, at most until `einde`
    // (monotonic time). A field that did not take it is put back as it was.
    virtual Typuitslag typ_adres(std::int32_t pid, BrowserSoort soort, std::string_view adres,
                                 std::chrono::nanoseconds einde) = 0;
    // The Return key into the active window.
    virtual Afloop bevestig(std::int32_t pid) = 0;
    // Remembers the selected tab of the active window, for sluit_onthouden.
    virtual Afloop onthoud_tabblad(std::int32_t pid, BrowserSoort soort) = 0;
    // Opens `adres` in the running browser (its own profile) as a new tab.
    virtual Afloop open_in_browser(std::int32_t pid, BrowserSoort soort, std::string_view adres) = 0;
    // Whether the browser's own program that open_in_browser started to hand
    // an address to the running browser of `pid` still runs: the address is
    // on its way (a loaded machine starts that program in seconds).
    virtual bool geeft_door(std::int32_t pid) {
        (void)pid;
        return false;
    }
    // Ends that program when the lock page was waited for long enough, while
    // the browser of `pid` still runs: left alone, Chromium's takes a running
    // browser that did not answer it within 20 s for hung, kills it and opens
    // in its place. True when one was ended.
    virtual bool stop_overdracht(std::int32_t pid) {
        (void)pid;
        return false;
    }
    // Whether a page of any window of the browser shows `adres`: the new tab
    // may open in another window than the one in front (a private window's
    // address opens in a normal one).
    virtual bool toont_ergens(std::int32_t pid, BrowserSoort soort, std::string_view adres) = 0;
    // Closes the remembered tab through its close button; true once it is
    // gone. A window's only tab is closed only when asked (`ook_als_enige`),
    // which closes the window (and a browser with no other window).
    enum class EnigeTab : std::uint8_t { LatenStaan, OokSluiten };
    virtual Afloop sluit_onthouden(std::int32_t pid, BrowserSoort soort, EnigeTab enige) = 0;
    // Closes the active window when it shows no tabs (a popup a page opened)
    // with the browser's own key for it; done once it is gone. Refused where
    // keys cannot be typed.
    virtual Afloop sluit_venster_zonder_tabs(std::int32_t pid, BrowserSoort soort) {
        (void)pid;
        (void)soort;
        return Afloop::Geweigerd;
    }
    // Whether the processes of this application were seen without a tree
    // while the accessibility switch was on (a Chromium started before it).
    // Safe from any thread.
    virtual bool zonder_boom(std::int32_t pid) = 0;
};

}  // namespace zindra::platform::linuxos
