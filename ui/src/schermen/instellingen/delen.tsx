// The settings sections about the flame's rhythm, chips, this computer and the data.
import { useEffect, useState, type ReactNode } from 'react';
import { IconChevronRight, IconNfc } from '@tabler/icons-react';
import { api } from '../../brug/api';
import { useBeeld, useMelding, useProbeer } from '../../brug/bron';
import { BevestigBlad } from '../../onderdelen/Blad';
import { Instelling, Kaart } from '../../onderdelen/kaarten';
import { PilKeuze, Schakelaar, Stapper } from '../../onderdelen/keuzes';
import { KleineKnop } from '../../onderdelen/knoppen';
import { instellingToetsen, isLinux, VAK_ZONDER_TIJD, ZONDER_VAK } from '../../platform';
import type { Voorkeuren } from '../../typen';
import { useNavigatie } from '../../vensters/schermen';
import { SlotInstellingen } from '../slotinstellingen/SlotInstellingen';
import { useWijzig } from '../wijzig';

type MinutenVeld = 'focusMinutes' | 'shortBreakMinutes' | 'longBreakMinutes';

function MinutenRij({ titel, onder, veld, opties, max }: { titel: string; onder: ReactNode; veld: MinutenVeld; opties: number[]; max: number }) {
  const config = useBeeld().staat.config;
  const wijzig = useWijzig();
  const zet = (w: number) => void wijzig({ [veld]: w });
  return (
    <Instelling className="inst-breed" titel={titel} onder={onder}>
      <div className="inst-minuten">
        <PilKeuze naam={titel} opties={opties} waarde={config[veld]} op={zet} label={(o) => `${o} min`} />
        <Stapper label={`${titel}: fijn afstellen`} waarde={config[veld]} min={1} max={max} op={zet} toon={(w) => `${w} min`} />
      </div>
    </Instelling>
  );
}

export const rondesTekst = (n: number) => (n === 1 ? '1 ronde' : `${n} rondes`);

export function Ritme() {
  const beeld = useBeeld();
  const wijzig = useWijzig();
  const brandt = beeld.staat.phase === 'burning';
  return (
    <Kaart>
      <MinutenRij
        titel="Focusduur"
        veld="focusMinutes"
        opties={[15, 25, 45, 60]}
        max={240}
        onder={
          brandt ? (
            <span className="goud">De vlam brandt: een nieuwe focusduur geldt vanaf je volgende ronde.</span>
          ) : (
            'Zo lang brandt de vlam per ronde.'
          )
        }
      />
      <MinutenRij titel="Korte pauze" veld="shortBreakMinutes" opties={[3, 5, 10]} max={120} onder="De rust na een gehaalde ronde." />
      <MinutenRij titel="Lange pauze" veld="longBreakMinutes" opties={[10, 15, 20, 30]} max={240} onder="De langere rust na elke vierde ronde van de dag." />
      <Instelling titel="Dagdoel" onder="Zoveel rondes wil je op een dag halen.">
        <Stapper label="Dagdoel" waarde={beeld.staat.config.dailyGoal} min={1} max={24} op={(w) => void wijzig({ dailyGoal: w })} toon={rondesTekst} />
      </Instelling>
    </Kaart>
  );
}

export function SlotDeel() {
  return <SlotInstellingen wijzig={useWijzig()} />;
}

const ROLNAMEN: [string, string][] = [
  ['haard', 'Haard'],
  ['bureau', 'Bureau'],
];

export function Chips() {
  const beeld = useBeeld();
  const wijzig = useWijzig();
  if (!beeld.chipsInGebruik)
    return (
      <Kaart className="inst-chips-leeg">
        <IconNfc size={28} stroke={1.8} className="stil" aria-hidden="true" />
        <div>
          <div className="titel">Chips koppel je op je iPhone</div>
          <div className="onder">Zonder chips doen de knoppen precies hetzelfde.</div>
        </div>
      </Kaart>
    );
  const rollen = ROLNAMEN.filter(([r]) => beeld.staat.knownRoles.includes(r)).map(([, naam]) => naam);
  return (
    <Kaart>
      <Instelling
        titel="Strikte modus"
        onder={
          <>
            In strikte modus kun je rondes alleen met een chip starten en binnenhalen. Op deze computer kun je dan niet met de knop
            starten: je tikt de chip met je iPhone, en hier brandt de vlam mee.
            {rollen.length > 0 && <span className="inst-bij">{rollen.join(' en ')} gekoppeld · chips beheer je op je iPhone</span>}
          </>
        }
      >
        <Schakelaar label="Strikte modus" aan={beeld.staat.config.strictChips} op={(aan) => void wijzig({ strictChips: aan })} />
      </Instelling>
    </Kaart>
  );
}

type VoorkeurNaam = Exclude<keyof Voorkeuren, 'bereik' | 'apparaatNaam' | 'ingewerkt'>;

function VoorkeurRij({ naam, titel, onder, label }: { naam: VoorkeurNaam; titel: string | ReactNode; onder: string; label: string }) {
  const waarde = useBeeld().voorkeuren[naam];
  const probeer = useProbeer();
  return (
    <Instelling titel={titel} onder={onder}>
      <Schakelaar label={label} aan={waarde} op={(aan) => void probeer(api.zetVoorkeur(naam, aan))} />
    </Instelling>
  );
}

/** Start at login: asked each time the screen is shown and whenever the reason it must stay on changes. */
function Meestarten() {
  const reden = useBeeld().meestartenVast;
  const meld = useMelding();
  const [aan, zetAan] = useState<boolean | null>(null);
  useEffect(() => {
    let levend = true;
    api.autostart.staatAan().then(
      (w) => levend && zetAan(w === true),
      () => levend && zetAan(false),
    );
    return () => {
      levend = false;
    };
  }, [reden]);
  const klik = (nieuw: boolean) => {
    const oud = aan;
    zetAan(nieuw);
    api.autostart.zet(nieuw).catch((fout: unknown) => {
      zetAan(oud);
      meld(typeof fout === 'string' && fout !== '' ? fout : 'Dat lukte niet: start bij inloggen staat nog zoals het stond.', 'waarschuwing');
    });
  };
  const vast = !!reden && aan === true;
  return (
    <Instelling
      titel="Start bij inloggen"
      onder={vast ? `${reden}. Zonder Zindra is er na een herstart geen slot.` : 'Zo staat het slot er ook na een herstart.'}
    >
      <Schakelaar label="Start bij inloggen" aan={aan === true} uit={aan === null || vast} op={klik} />
    </Instelling>
  );
}

/** The time beside the little flame; without a tray there is no little flame to put it beside. */
function VakTijd() {
  const { platform, systeemvak, vakTijd } = useBeeld().app;
  if (!systeemvak)
    return (
      <Instelling titel="Geen systeemvak" onder={ZONDER_VAK} />
    );
  if (!vakTijd) return <Instelling titel="Tijd bij het vlammetje" onder={VAK_ZONDER_TIJD} />;
  const titel = isLinux(platform) ? 'Tijd in het systeemvak' : 'Tijd in de menubalk';
  return <VoorkeurRij naam="tijdInMenubalk" titel={titel} label={titel} onder="De resterende tijd naast het vlammetje, zolang de ronde loopt." />;
}

export function Computer() {
  const beeld = useBeeld();
  const sneltoets = beeld.voorkeuren.sneltoets;
  const toetsLijst = instellingToetsen(beeld.app.platform);
  const toetsen = toetsLijst.join(' + ');
  return (
    <Kaart>
      <Meestarten />
      <VakTijd />
      <VoorkeurRij
        naam="zwevendeVlam"
        titel="Zwevende vlam"
        label="Zwevende vlam"
        onder="Een klein vlammetje met de resterende tijd dat boven je werk blijft staan zolang de ronde loopt."
      />
      <VoorkeurRij naam="meldingen" titel="Meldingen" label="Meldingen" onder="Een seintje als je ronde klaar is, je pauze voorbij is of het slot weer dichtgaat." />
      <VoorkeurRij
        naam="sneltoets"
        label={`Sneltoets ${toetsen}`}
        titel={
          <>
            Sneltoets{' '}
            <span className={`toetsen-rij${sneltoets ? '' : ' uit'}`} role="img" aria-label={toetsen}>
              {toetsLijst.map((t) => (
                <kbd key={t}>{t}</kbd>
              ))}
            </span>
          </>
        }
        onder="Haalt Zindra naar voren of bergt hem op."
      />
    </Kaart>
  );
}

export function Gegevens() {
  const beeld = useBeeld();
  const probeer = useProbeer();
  const ga = useNavigatie();
  const [vraag, zetVraag] = useState(false);
  const k = beeld.chipsInGebruik ? 'Instellingen en chips blijven staan.' : 'Instellingen blijven staan.';
  const gekoppeld = beeld.sync.gekoppeld;
  return (
    <Kaart>
      <Instelling
        titel="Schone lei"
        onder={`Wist je rondes, reeksen, tegoed en statistieken. ${k}${gekoppeld ? ' Geldt voor al je apparaten.' : ''}`}
      >
        <KleineKnop kleur="rood" op={() => zetVraag(true)}>
          Begin opnieuw
        </KleineKnop>
      </Instelling>
      <Instelling titel="Koppelen en je vuur" onder="Een apparaat toevoegen of weghalen, je vuur verlaten of wissen: dat regel je bij Apparaten.">
        <KleineKnop stil op={() => ga('apparaten')}>
          Apparaten
          <IconChevronRight size={16} stroke={2.2} aria-hidden="true" />
        </KleineKnop>
      </Instelling>
      {vraag && (
        <BevestigBlad
          titel="Alle voortgang wissen?"
          uitleg={`Rondes, reeksen en tegoed gaan terug naar nul. ${k}${
            gekoppeld ? ' Je vuur is gekoppeld: dit geldt voor al je apparaten, ook daar begint alles opnieuw.' : ''
          }`}
          doe="Begin opnieuw"
          laat="Annuleer"
          op={() => void probeer(api.schoneLei())}
          sluit={() => zetVraag(false)}
        />
      )}
    </Kaart>
  );
}
