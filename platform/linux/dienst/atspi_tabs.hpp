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
// Only the guard calls it; the permission commands use the switch of
// toegankelijkheid.hpp, which is plain D-Bus.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/diensten.hpp"
#include "platform/linux/tabdienst.hpp"
#include "platform/linux/toegankelijkheid.hpp"

namespace zindra::platform::linuxos::dienst {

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
    Afloop bevestig(std::int32_t pid) override;
    Afloop onthoud_tabblad(std::int32_t pid, BrowserSoort soort) override;
    Afloop open_in_browser(std::int32_t pid, BrowserSoort soort, std::string_view adres) override;
    bool geeft_door(std::int32_t pid) override;
    bool stop_overdracht(std::int32_t pid) override;
    bool toont_ergens(std::int32_t pid, BrowserSoort soort, std::string_view adres) override;
    Afloop sluit_onthouden(std::int32_t pid, BrowserSoort soort, EnigeTab enige) override;
    Afloop sluit_venster_zonder_tabs(std::int32_t pid, BrowserSoort soort) override;
    bool zonder_boom(std::int32_t pid) override;

    struct Staat;

private:
    explicit AtspiTabs(std::unique_ptr<Staat> s);
    std::unique_ptr<Staat> s_;
};

}  // namespace zindra::platform::linuxos::dienst
