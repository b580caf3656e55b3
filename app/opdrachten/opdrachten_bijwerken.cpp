// The update commands: a check asked for by the user, and the update itself.
// Both run on the blocking pool: they wait on the network, and the update on
// the installation.
#include "app/toestand/beeld.hpp"
#include "app/bijwerken/bijwerken.hpp"
#include "app/integratie/diensten.hpp"
#include "app/basis/looptijd.hpp"
#include "app/opdrachten/opdracht_lichamen.hpp"
#include "app/opdrachten/opdrachtomgeving.hpp"
#include "app/integratie/schil.hpp"

namespace zindra::app::opdrachten::lichaam {

namespace {


using Stap = std::expected<void, std::string> (*)(bijwerken::BijwerkApp&);

void op_de_achtergrond(const Opdrachtomgeving& o, Antwoordgreep antwoord, Stap stap) {
    bijwerken::BijwerkApp* app = o.bijwerken ? o.bijwerken->bijwerken() : nullptr;
    // A copy without the updater (no shell, the test host) cannot update at all.
    if (!o.eigenschappen.kanBijwerken || !app) {
        antwoord.geef(weiger("Bijwerken kan hier niet."));
        return;
    }
    o.looptijd.start_blokkerend([app, antwoord = std::move(antwoord), stap] {
        try {
            auto r = stap(*app);
            antwoord.geef(r ? niets() : Uitslag(std::unexpect, std::move(r.error())));
        } catch (...) {
            antwoord.geef(weiger(tekst_mislukt));
        }
    });
}

}  // namespace

void zoek_bijwerking(const Opdrachtomgeving& o, const Argumenten&, Antwoordgreep antwoord) {
    op_de_achtergrond(o, std::move(antwoord), [](bijwerken::BijwerkApp& app) {
        return bijwerken::kijk_bijwerking(app, bijwerken::Aanvrager::Gebruiker);
    });
}

void werk_bij(const Opdrachtomgeving& o, const Argumenten&, Antwoordgreep antwoord) {
    op_de_achtergrond(o, std::move(antwoord), [](bijwerken::BijwerkApp& app) { return bijwerken::werk_bij(app); });
}

}  // namespace zindra::app::opdrachten::lichaam
