/*
 * Decides whether a quit may go ahead and tells the user when it may not. bewaak_afsluiten lets
 * the exempt cases through first, then asks stop_weigering, which turns the state's reason into a
 * sentence; a refusal goes to meld_weigering on a background thread.
 */
#include "app/integratie/afsluiten.hpp"

#include <string>
#include <thread>

#include "app/toestand/gedeeld.hpp"
#include "app/basis/log.hpp"
#include "app/integratie/vensters.hpp"

namespace zindra::app::integratie {

namespace {
constexpr std::string_view doel_stoppen = "zindra_lib::stoppen";
}

std::optional<std::string_view> stop_weigering(const toestand::Gedeeld& g) {
    // The clock is read inside the same read as the state, so the verdict compares both at one
    // moment.
    toestand::WaaromVast r = g.lees([&g](const toestand::Toestand& t) { return toestand::waarom_vast(t.werkstaat, toestand::klok_nu(g.context())); });
    switch (r) {
        case toestand::WaaromVast::Ronde: return "Stoppen kan na je ronde";
        case toestand::WaaromVast::Kluis: return "Stoppen kan als de kluis open is";
        default: return std::nullopt;
    }
}

std::optional<std::string_view> stop_weigering(schil::Schil& s) {
    const toestand::Gedeeld* g = s.omgeving().gedeeld.get();
    // Without shared state there is no round or vault to wait for, so quitting is not refused.
    if (!g) return std::nullopt;
    return stop_weigering(*g);
}

void meld_weigering(schil::Schil& s, std::string_view reden) {
    basis::log_info(doel_stoppen, "afsluiten geweigerd: {}", reden);
    toon_hoofdvenster(s);
    // The reasons carry no full stop: the log takes them bare and the message adds one.
    toon_bericht(s, std::string(reden) + ".", "waarschuwing");
}

bool bewaak_afsluiten(schil::Schil& s, Afsluitvraag vraag) {
    if (vraag == Afsluitvraag::Sessie) return true;
    if (!s.omgeving().afsluiten_bewaakt) return true;
    auto reden = stop_weigering(s);
    if (!reden) return true;
    // The window questions wait for the main thread, on which we are called.
    op_achtergrond(s, "zindra-stoppen", [&s, r = std::string(*reden)](std::stop_token) { meld_weigering(s, r); });
    return false;
}

}  // namespace zindra::app::integratie
