// The browsers through the session's accessibility bus (AT-SPI): reading the
// front tab (Gecko's document attribute "DocURL", Chromium's "URI"), typing
// an address into the address field, and the road without keys. Every call
// into a browser is bounded by a time-out that follows how fast the bus
// answers (one to three seconds) and every read by a budget of its own; a browser that did not answer in time is left alone for a few rounds,
// so a hung browser never stalls the guard. Application, window and address
// field are kept per process and found again only when one has gone.
//
// libatspi is not made for several threads: the service keeps its
// connection on a main context of its own and runs one request at a time.
// Only the guard calls it; the permission commands use the switch below,
// which is plain D-Bus.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/diensten.hpp"
#include "platform/linux/tabdienst.hpp"

namespace zindra::platform::linux_bureau {

// The session's accessibility switch, org.a11y.Status.IsEnabled on the bus
// launcher (kept by it in GSettings, so it survives). The program's "trust".
class Toegankelijkheidsschakelaar {
public:
    // Whether the session bus offers the accessibility bus at all.
    static bool bus_aanwezig();
    // The switch; none when it cannot be read.
    static std::optional<bool> lees();
    // Switches it on; true when it is on afterwards.
    static bool zet_aan() { return zet(true); }
    // Sets it; true when it holds that value afterwards.
    static bool zet(bool aan);
};

// The user's permission on Linux: the accessibility switch.
class SchakelaarVertrouwen final : public Vertrouwen {
public:
    // With `vraag` it switches accessibility on.
    bool vertrouwd(bool vraag) override;
    // The last answer of vertrouwd, without asking the bus: -1 unknown, 0 off, 1 on.
    int laatst() const { return laatst_.load(); }

private:
    std::atomic<int> laatst_{-1};
    std::atomic<std::int64_t> gevraagd_op_{0};  // steady clock, nanoseconds
};

class AtspiTabs final : public Tabdienst {
public:
    // None when the accessibility bus cannot be reached. `kan_typen`: keys
    // synthesised through the bus reach the browser (X11).
    static std::unique_ptr<AtspiTabs> maak(bool kan_typen);
    ~AtspiTabs() override;

    std::optional<std::int32_t> actieve_pid() override;
    TabLezing lees(std::int32_t pid, BrowserSoort soort) override;
    Typuitslag typ_adres(std::int32_t pid, BrowserSoort soort, std::string_view adres,
                         std::chrono::nanoseconds einde) override;
    bool bevestig(std::int32_t pid) override;
    bool onthoud_tabblad(std::int32_t pid, BrowserSoort soort) override;
    bool open_in_browser(std::int32_t pid, BrowserSoort soort, std::string_view adres) override;
    bool toont_ergens(std::int32_t pid, BrowserSoort soort, std::string_view adres) override;
    bool sluit_onthouden(std::int32_t pid, BrowserSoort soort, bool ook_als_enige) override;
    bool zonder_boom(std::int32_t pid) override;

    struct Staat;

private:
    explicit AtspiTabs(std::unique_ptr<Staat> s);
    std::unique_ptr<Staat> s_;
};

}  // namespace zindra::platform::linux_bureau
