/*
 * Compares the version stored in the preferences with the running one, replaces it in memory, and
 * turns the resulting notes into Dutch messages, so a second call with the same version has
 * nothing left to report.
 */
#include "app/opslag/versieboek.hpp"

#include <utility>

#include "app/basis/log.hpp"

namespace zindra::app::opslag {

Opstartnotities boek_versie(Voorkeuren& v, std::string_view app_versie) {
    Opstartnotities n;
    if (!v.versie.empty() && v.versie != app_versie) n.vorige_versie = v.versie;
    v.versie = std::string(app_versie);
    auto onderweg = std::exchange(v.onderweg, std::nullopt);
    if (onderweg) {
        // A changed version wins over a pending update, so at most one of the two is set: stored
        // 1.2, running 1.2 and 1.3 under way gives a failed 1.3; running 1.3 gives previous 1.2.
        if (!n.vorige_versie) n.mislukte_update = onderweg->versie;
        n.onderweg_toon = onderweg->toon;
    }
    return n;
}

std::vector<Opstartbericht> opstartberichten(const Opstartnotities& n, std::string_view app_versie,
                                             std::string_view download_adres) {
    std::vector<Opstartbericht> uit;
    if (n.vorige_versie) uit.push_back({basis::vul("Zindra is bijgewerkt naar versie {}.", app_versie), "succes"});
    if (n.mislukte_update)
        uit.push_back({basis::vul("Bijwerken naar versie {} lukte niet. Probeer het later nog eens, of haal hem op {}.",
                           *n.mislukte_update, download_adres),
                       "waarschuwing"});
    if (n.hersteld)
        uit.push_back({"Je gegevensbestand ontbrak of was beschadigd. Zindra heeft alles teruggezet uit de "
                       "reservekopie.",
                       "info"});
    return uit;
}

}  // namespace zindra::app::opslag
