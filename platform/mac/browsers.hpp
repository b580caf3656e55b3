// The browsers of the macOS-shaped desktop: Chromium-family browsers and
// Safari read and driven through events in each browser's own scripting
// dictionary, Gecko browsers through their accessibility tree; the
// Automation permission per browser, and the accessibility trust for Gecko.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/browserdienst.hpp"
#include "platform/mac/macbureaublad.hpp"

namespace zindra::platform::mac {

class Browsers final : public Browserdienst {
public:
    explicit Browsers(Macbureaublad& b) : b_(b) {}

    AdresUitslag lees(const LopendeApp& app) override;
    std::expected<void, std::string> verleg(const LopendeApp& app, std::string_view adres,
                                            std::string_view kort) override;
    ToestemmingStand toestemming(const BekendeBrowser& rij, Vragen vragen) override;
    // Never: a browser reads its tabs as soon as it is allowed.
    bool moet_herstarten(const BekendeBrowser&, bool) override { return false; }
    // From the browser's bundle and its scripting dictionary.
    std::optional<GeinstalleerdeBrowser> installatie(const BekendeBrowser& rij) override;

private:
    Macbureaublad& b_;
};

// Asks the user whether events may go to `pid`; blocks until answered.
ToestemmingStand vraag_automatisering(Macbureaublad& p, std::int32_t pid);

}  // namespace zindra::platform::mac
