/*
 * Ties the platform layer to the application: its log records are passed on level by level, and a
 * covered application is looked up in the workspace and brought forward.
 */
#include "app/integratie/sessiediensten.hpp"

#include "app/basis/log.hpp"
#include "platform/apps.hpp"

namespace zindra::app::integratie {

void log_platform(platform::LogNiveau n, std::string_view doel, const std::string& tekst) {
    switch (n) {
        case platform::LogNiveau::Waarschuwing: log(basis::Niveau::Waarschuwing, doel, tekst); break;
        case platform::LogNiveau::Info: log(basis::Niveau::Info, doel, tekst); break;
        case platform::LogNiveau::Debug: log(basis::Niveau::Debug, doel, tekst); break;
    }
}

std::unique_ptr<platform::linuxos::Sessiediensten> systeem_sessiediensten() {
    return platform::linuxos::maak_sessiediensten(log_platform);
}

// The returned function holds the platform by reference, so the platform must outlive it. Each
// call looks the process up afresh.
toestand::AppTerughaler terughaler_van(platform::Platform& p) {
    return [&p](const toestand::SchildDoel::App& a) -> std::expected<void, std::string> {
        platform::LopendeApp app{a.id, a.naam, a.pid, a.soort};
        auto proces = platform::vind_lopende_app(p.werkruimte, app);
        if (!proces) proces = platform::eerste_object(p.werkruimte.met_app_id(app.id));
        if (!proces) return std::unexpected(std::string("de app draait niet meer"));
        // Uses the pid just found, not the stored one, as the fallback may have found another
        // process of the same application.
        if (!p.werkruimte.haal_naar_voren(proces->pid)) return std::unexpected(std::string("de app kwam niet naar voren"));
        return {};
    };
}

}  // namespace zindra::app::integratie
