/*
 * Answers questions about a browser's permission by looking up its id and passing the row found to
 * the browser service; opening an address goes to the workspace instead.
 */
#include "platform/toestemming.hpp"

#include "platform/apps.hpp"

namespace zindra::platform {

std::string_view toestemming_woord(ToestemmingStand s) {
    switch (s) {
        case ToestemmingStand::Gegeven: return "gegeven";
        case ToestemmingStand::Geweigerd: return "geweigerd";
        case ToestemmingStand::NogNietGevraagd: return "nogNietGevraagd";
        case ToestemmingStand::NietActief: return "nietActief";
        case ToestemmingStand::NietNodig: return "nietNodig";
    }
    // A value that matches no case above is reported as refused, not as granted.
    return "geweigerd";
}

// Takes the same path as a request, but with Vragen::Niet.
ToestemmingStand lees_toestemming(Platform& p, std::string_view id) { return peil_toestemming(p, id, Vragen::Niet); }

ToestemmingStand peil_toestemming(Platform& p, std::string_view id, Vragen vragen) {
    const auto* rij = zoek_browser(id);
    // The service takes a row by reference, so an unknown id must be answered before the pointer
    // is followed.
    if (!rij) return ToestemmingStand::NietNodig;
    return p.browsers.toestemming(*rij, vragen);
}

bool moet_herstarten(Platform& p, std::string_view id, bool was_gegeven) {
    const auto* rij = zoek_browser(id);
    return rij && p.browsers.moet_herstarten(*rij, was_gegeven);
}

void open_url(Platform& p, std::string_view adres) {
    if (adres.empty()) return;  // no address to make
    p.werkruimte.open_url(adres);
}

}  // namespace zindra::platform
