#include "app/proces/procesdiensten.hpp"

#include "app/basis/taken.hpp"
#include "app/integratie/sessiediensten.hpp"
#include "app/integratie/bladmenu.hpp"
#include "app/integratie/sneltoets.hpp"
#include "app/proces/opstart.hpp"
#include "app/slot/slotserver.hpp"
#include "app/slot/wachter.hpp"
#include "app/sync/sync_bewaak.hpp"
#include "app/sync/syncnet.hpp"

namespace zindra::app::proces {

std::unique_ptr<Procesdiensten> Procesdiensten::bouw(Opbouw opbouw, const SchilMaker& maak_schil) {
    std::unique_ptr<Procesdiensten> d(new Procesdiensten);
    d->sessie = integratie::systeem_sessiediensten();
    // The line the lock card shows where this session cannot hide applications.
    opbouw.eigenschappen.beperking = d->platform().beperking;
    toestand::Buitenwereld wereld{&d->vensters};
    wereld.meldingen = opbouw.meldingen;
    wereld.menubalk = opbouw.blad;
    wereld.meestarten = opbouw.meestarten_aan;
    wereld.bewaarkopie = &d->bewaarkopie;
    d->hart = AppHart::laad(d->looptijd, wereld, std::move(opbouw.eigenschappen), opbouw.versie);
    if (!d->hart) return nullptr;
    auto& diensten = d->hart->diensten;
    diensten.terughaler = integratie::terughaler_van(d->platform());
    d->hart->omgeving.platform = &d->platform();
    diensten.meestarten = opbouw.meestarten;
    diensten.meldingen = opbouw.meldingen;
    diensten.blad = opbouw.blad;
    // The shortcut's press arrives on the main thread; the toggle waits on it.
    if (opbouw.sneltoets) d->sneltoets = opbouw.sneltoets([p = d.get()] { integratie::bij_sneltoets(*p->schil); });
    // The shell calls its handlers only once it runs, when every member stands.
    d->schil = maak_schil(app_afhandelaars(*d));
    d->taken = std::make_shared<basis::Taken>(d->looptijd);
    d->waakhond = std::move(opbouw.waakhond);
    d->bewaarkopie.hond = d->waakhond.get();
    d->installatiewacht = std::move(opbouw.installatiewacht);
    // The window functions below this owner find the shell's tasks and the
    // shared state with the shell; these replace any a test shell brought.
    d->schil->omgeving().taken = d->taken;
    d->schil->omgeving().gedeeld = std::make_shared<toestand::Gedeeld>(d->hart->gedeeld);
    diensten.schil = &d->uitleen_;
    d->net = sync::maak_sync(d->hart->gedeeld, d->hart->syncCel, d->looptijd);
    if (opbouw.bijwerken) {
        d->bijwerken = bijwerken::maak_bijwerk_app(d->hart->gedeeld, d->hart->omgeving.eigenschappen, *opbouw.bijwerken,
                                        d->looptijd);
        d->bijwerken->schil = &d->uitleen_;
        d->hart->omgeving.bijwerken = &d->uitleen_;
    }
    return d;
}

void Procesdiensten::stop() {
    if (gestopt_) return;
    gestopt_ = true;
    if (taken) taken->stop();
    installatiewacht.reset();
    wachter.reset();
    slotserver.reset();
    // From here the subsystems find no shell and no shortcut.
    uitleen_.open.store(false);
    looptijd.stop();
    // Nothing runs on the runtime any more: a command's update step is over.
    bijwerken.reset();
    net.reset();
    // Nothing asks the desktop any more: its service goes.
    sessie->stop();
    bewaarkopie.hond = nullptr;
    waakhond.reset();
}

Procesdiensten::~Procesdiensten() {
    if (hart && schil) stop();
}

}  // namespace zindra::app::proces
