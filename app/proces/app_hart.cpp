/*
 * Builds the application's state in one pass at start-up: storage yields a document, which is
 * completed, has its version booked, and is moved into the shared state. The constructor then ties
 * the commit to this object's own delivery threads and sync cell. The clock is restored last, from
 * a copy of the ledger, since it needs the finished context.
 */
#include "app/proces/app_hart.hpp"

#include "app/integratie/sessiediensten.hpp"

#include <unistd.h>

#include "app/basis/bronnen.hpp"
#include "app/toestand/klok.hpp"
#include "app/opslag/opslag.hpp"
#include "app/integratie/schil.hpp"

namespace zindra::app::proces {

namespace {

toestand::Buitenwereld met_banen(toestand::Buitenwereld w, basis::Afgifte& snel, basis::Afgifte& traag, sync::SyncCel& sync) {
    // Only empty places are filled, so a caller's own parts stay in use.
    if (!w.snel) w.snel = &snel;
    if (!w.traag) w.traag = &traag;
    if (!w.sync) w.sync = &sync;
    return w;
}

}  // namespace

void SchilVensters::zend(std::string_view naam, const std::string& payload) {
    schil::Schil* s = schil_.schil();
    if (!s) return;
    // A payload that does not parse is dropped without a word.
    if (auto w = kern::json_lees(payload)) s->zend_alle(naam, *w);
}

// The commit gets pointers to snel, traag and syncCel, so these must stay declared before
// vastlegger: built earlier, destroyed later.
AppHart::AppHart(basis::Looptijd& looptijd, toestand::Buitenwereld wereld, toestand::AppEigenschappen eig, toestand::Toestand toestand)
    : vastlegger(ctx, met_banen(wereld, snel, traag, syncCel), std::move(eig)),
      gedeeld(std::move(toestand), ctx, vastlegger),
      omgeving{looptijd, gedeeld, vastlegger.eigenschappen(), &diensten, &syncCel} {}

std::unique_ptr<AppHart> AppHart::laad(basis::Looptijd& looptijd, toestand::Buitenwereld wereld, toestand::AppEigenschappen eig,
                                       std::string_view versie) {
    if (versie.empty()) versie = basis::standaard_versie;
    // Without a home the data folder is unknown; the working folder is never
    // a stand-in (a file there is no one's data to set aside).
    auto datamap = opslag::data_map();
    if (!datamap) return nullptr;
    opslag::Geladen geladen = opslag::laad_opslag(*datamap, opslag::reserve_map());
    char naam[256] = {};
    // The last byte stays zero, so a name cut short still ends; on failure the empty name leaves
    // the device name as it was.
    if (gethostname(naam, sizeof naam - 1) != 0) naam[0] = '\0';
    vul_aan(geladen, naam);
    opslag::Opstartnotities notities = boek_versie(geladen.bestand.voorkeuren, versie);
    notities.hersteld = geladen.hersteld;
    notities.download_adres = eig.pagina;
    // Copied now, because the next statement moves the document away.
    kern::Boek boek = geladen.bestand.boek;
    toestand::Toestand t = toestand::toestand_uit(std::move(geladen.bestand), std::move(geladen.paden));
    t.werkstaat.bron = basis::maak_systeem_bron();
    std::unique_ptr<AppHart> k(new AppHart(looptijd, wereld, std::move(eig), std::move(t)));
    k->ctx.zet_versie(std::string(versie));
    k->notities = std::move(notities);
    toestand::herstel_klok(k->ctx, boek);
    return k;
}

}  // namespace zindra::app::proces
