// The flame screen's side column: streak and credit, the credit or key card,
// the lock card, the week and the fire.
import {
  IconDevices, IconFlame, IconHourglass, IconKey, IconLock, IconLockOpen, IconShieldExclamation,
} from '@tabler/icons-react';
import { api } from '../brug/api';
import { useCatalogus, useProbeer } from '../brug/bron';
import { nu as klokNu, useNu } from '../brug/klok';
import { aftelTekst, duurTekst, minutenTekst } from '../formats';
import { Beperking } from '../onderdelen/Beperking';
import { Kaart, Regel, SectieKop, StatTegel } from '../onderdelen/kaarten';
import { KleineKnop } from '../onderdelen/knoppen';
import { WeekStrip } from '../onderdelen/WeekStrip';
import type { Beeld } from '../typen';
import { useNavigatie } from '../vensters/schermen';
import type { VlamBlad } from './Vlam';
import { rondesVandaagTekst, sleutelKaart, slotKaartRegel, slotSamenvatting, telSites, vuurRegel } from './vlam';

type Open = (b: VlamBlad) => void;

export function VlamZij({ beeld, open }: { beeld: Beeld; open: Open }) {
  return (
    <aside className="zij rol">
      <KopRij beeld={beeld} open={open} />
      {beeld.scrollActief ? (
        <SessieKaart beeld={beeld} />
      ) : beeld.verdientTegoed ? (
        <TegoedKaart beeld={beeld} open={open} />
      ) : (
        <SleutelKaart beeld={beeld} open={open} />
      )}
      <SlotKaarten beeld={beeld} />
      <WeekKaart beeld={beeld} />
      <VuurKaart beeld={beeld} />
    </aside>
  );
}

function KopRij({ beeld, open }: { beeld: Beeld; open: Open }) {
  const reeks = beeld.dagReeks;
  return (
    <div className="kop-rij">
      {reeks >= 2 ? (
        <span className="chip" aria-label={`Dagreeks: ${reeks} dagen op rij`}>
          <IconFlame size={15} stroke={2.2} aria-hidden="true" />
          {reeks} dagen op rij
        </span>
      ) : (
        <span className="rustig">{rondesVandaagTekst(beeld.vandaag.rounds)}</span>
      )}
      {beeld.verdientTegoed && (
        <button
          type="button"
          className="chip accent cijfers"
          aria-label={`Scroll-tegoed: ${minutenTekst(beeld.tegoedMinuten)}. Klik om te verzilveren.`}
          onClick={() => open('verzilver')}
        >
          <IconHourglass size={15} stroke={2.2} aria-hidden="true" />
          {beeld.tegoedMinuten} min
        </button>
      )}
    </div>
  );
}

function SessieKaart({ beeld }: { beeld: Beeld }) {
  const probeer = useProbeer();
  const nu = useNu(true);
  const verdienen = beeld.verdientTegoed;
  const einde = beeld.staat.scrollEndsAt;
  return (
    <Kaart gloed="goud" className="sessie-kaart kom-in">
      <div className="sessie-kop">
        {verdienen ? <IconLockOpen size={20} stroke={2} aria-hidden="true" /> : <IconKey size={20} stroke={2} aria-hidden="true" />}
        <span className="titel">{verdienen ? 'Scroll-sessie loopt' : 'Sleutel · het slot is open'}</span>
        {einde !== null && <span className="sessie-tijd cijfers">{aftelTekst(einde, nu)}</span>}
      </div>
      <div className="sessie-onder">
        <span>
          {verdienen
            ? 'Stoppen kan altijd; de resttijd gaat terug in je tegoed.'
            : 'Stoppen kan altijd; dan gaat alles meteen weer op slot.'}
        </span>
        <KleineKnop kleur="goud" op={() => void probeer(api.stopScroll())}>
          Stop nu
        </KleineKnop>
      </div>
    </Kaart>
  );
}

function TegoedKaart({ beeld, open }: { beeld: Beeld; open: Open }) {
  const c = beeld.tegoedMinuten;
  if (c >= 1)
    return (
      <Kaart gloed="goud" op={() => open('verzilver')}>
        <Regel icoon={IconHourglass} titel={<span className="tegoed-groot cijfers">{duurTekst(c)}</span>} onder="scroll-tegoed verdiend">
          <span className="label">Verzilver</span>
        </Regel>
      </Kaart>
    );
  return (
    <Kaart>
      <Regel
        icoon={IconHourglass}
        kleur="stil"
        titel="Nog geen scroll-tegoed"
        onder={`Je afleiding staat op slot. Eén gehaalde ronde = ${minutenTekst(beeld.staat.config.earnMinutes)} scroll-tijd.`}
      />
    </Kaart>
  );
}

function SleutelKaart({ beeld, open }: { beeld: Beeld; open: Open }) {
  const k = sleutelKaart(beeld, klokNu());
  switch (k.soort) {
    case 'open':
      return (
        <Kaart>
          <Regel icoon={IconLockOpen} titel="Het slot is open" onder={k.regel} />
        </Kaart>
      );
    case 'ronde':
      return (
        <Kaart>
          <Regel icoon={IconFlame} kleur="accent" titel="Op slot zolang de vlam brandt" onder="Tijdens een ronde is er geen sleutel." />
        </Kaart>
      );
    case 'kluis':
      return (
        <Kaart>
          <Regel icoon={IconLock} titel="Kluis dicht" onder={k.regel} />
        </Kaart>
      );
    case 'wachten':
      return (
        <Kaart>
          <Regel icoon={IconHourglass} kleur="stil" titel="Op slot" onder={k.regel} />
        </Kaart>
      );
    default:
      return (
        <Kaart gloed="goud" op={() => open('sleutel')}>
          <Regel icoon={IconKey} titel="Op slot" onder={k.regel}>
            <span className="label">Sleutel · {k.sommen} sommen</span>
          </Regel>
        </Kaart>
      );
  }
}

function SlotKaarten({ beeld }: { beeld: Beeld }) {
  const ga = useNavigatie();
  const catalogus = useCatalogus();
  const sites = telSites(beeld.bureaublad.sites, catalogus);
  const samenvatting = slotSamenvatting(sites, beeld.apps.length);
  const verdienen = beeld.verdientTegoed;
  if (samenvatting === '')
    return (
      <Kaart>
        <Regel
          icoon={IconLock}
          kleur="accent"
          titel="Zet afleiding op slot"
          onder={
            verdienen
              ? 'Kies welke websites en apps dichtgaan. Alleen verdiende scroll-tijd opent ze.'
              : 'Kies welke websites en apps dichtgaan buiten je openingstijden.'
          }
        >
          <KleineKnop op={() => ga('slot')}>Kies</KleineKnop>
        </Regel>
      </Kaart>
    );
  const kluis = beeld.slot.kluisDicht;
  return (
    <>
      {beeld.toestemmingNodig.length > 0 && (
        <Kaart gloed="accent" op={() => ga('slot')}>
          <Regel
            icoon={IconShieldExclamation}
            kleur="accent"
            titel={`Zindra mag nog niet meekijken in ${beeld.toestemmingNodig.join(' en ')}`}
            onder="Zonder toestemming gaat de hele browser dicht zolang er websites op slot staan."
          >
            <span className="label">Regel het</span>
          </Regel>
        </Kaart>
      )}
      <Kaart op={() => ga('slot')} className="slot-kaart">
        <Regel
          icoon={beeld.slot.hier !== null ? IconLock : IconLockOpen}
          kleur={kluis ? 'goud' : 'accent'}
          titel={`Slot · ${samenvatting}`}
          onder={
            <>
              {slotKaartRegel(beeld, klokNu())}
              <Beperking tekst={beeld.app.beperking} />
            </>
          }
        >
          {!kluis && <span className="label">Wijzig</span>}
        </Regel>
      </Kaart>
    </>
  );
}

function WeekKaart({ beeld }: { beeld: Beeld }) {
  const ga = useNavigatie();
  return (
    <Kaart className="week-kaart">
      <SectieKop tekst="Deze week" actie={{ label: 'Alles', op: () => ga('inzichten') }} />
      <WeekStrip dagen={beeld.week} doel={beeld.staat.config.dailyGoal} />
      <div className="scheiding" />
      <div className="stat-rij">
        <StatTegel waarde={beeld.vandaag.rounds} titel="Rondes" />
        <StatTegel waarde={duurTekst(beeld.vandaag.focusMinutes)} titel="Focus" />
        <StatTegel waarde={beeld.staat.streak} titel="Reeks" goud />
        <StatTegel waarde={beeld.dagReeks} titel="Dagen" />
      </div>
    </Kaart>
  );
}

function VuurKaart({ beeld }: { beeld: Beeld }) {
  const ga = useNavigatie();
  const { sync } = beeld;
  if (sync.verzoek !== null)
    return (
      <Kaart gloed="accent" op={() => ga('apparaten')}>
        <Regel
          icoon={IconDevices}
          kleur="accent"
          titel="Wacht op goedkeuring"
          onder="Keur deze computer goed op een apparaat dat al in je vuur zit."
        >
          <span className="label">Bekijk</span>
        </Regel>
      </Kaart>
    );
  if (!sync.gekoppeld)
    return (
      <Kaart>
        <Regel
          icoon={IconDevices}
          titel="Eén vlam op al je apparaten"
          onder="Koppel je iPhone: ontsteek daar de vlam en hier gaat het slot mee dicht."
        >
          <KleineKnop op={() => ga('apparaten', 'koppel')}>Koppel</KleineKnop>
        </Regel>
      </Kaart>
    );
  return (
    <Kaart op={() => ga('apparaten')}>
      <Regel icoon={IconDevices} kleur={sync.status === 'offline' ? 'stil' : 'goud'} titel="Je vuur" onder={vuurRegel(sync, klokNu())} />
    </Kaart>
  );
}
