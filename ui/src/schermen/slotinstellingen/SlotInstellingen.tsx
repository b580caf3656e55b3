// How the lock opens: earn or schedule, the opening windows, the way out,
// the key length and the credit per round.
import { IconClock, IconHourglass, IconLock, IconLockOpen, type Icon } from '@tabler/icons-react';
import { useBeeld } from '../../brug/bron';
import { momentTekst } from '../../formats';
import { Instelling, Kaart, Regel } from '../../onderdelen/kaarten';
import { Keuzegroep, PilKeuze, Stapper } from '../../onderdelen/keuzes';
import { TekstKnop } from '../../onderdelen/knoppen';
import type { Configuratie, SlotModus } from '../../typen';
import { useNavigatie } from '../../vensters/schermen';
import { Tijdvakken } from './Tijdvakken';
import { Uitweg } from './Uitweg';
import '../../stijl/slotinstellingen.css';

/** The settings' configuration edit: changed fields, or a function of the configuration in flight. */
export type SlotWijzig = (w: Partial<Configuratie> | ((c: Configuratie) => Partial<Configuratie>)) => unknown;

const MODI: { waarde: SlotModus; icoon: Icon; titel: string; tekst: string }[] = [
  {
    waarde: 'verdienen',
    icoon: IconHourglass,
    titel: 'Verdienen',
    tekst: 'Altijd dicht. Een gehaalde ronde levert scroll-tegoed op; daarmee open je het slot wanneer jij wilt.',
  },
  {
    waarde: 'schema',
    icoon: IconClock,
    titel: 'Openingstijden',
    tekst: 'Dicht, behalve tijdens je openingstijden, en nooit open tijdens een ronde. Geen tegoed; eerder erbij kan alleen met een sleutel.',
  },
];

function Melding() {
  const b = useBeeld();
  const c = b.staat.config;
  if (b.slot.kluisDicht) {
    const volgende = b.slot.volgendTijdvakStart;
    return (
      <Kaart gloed="goud" className="inst-slotmelding">
        <Regel
          icoon={IconLock}
          titel="Kluis: wijzigen kan tijdens een openingstijd"
          onder={volgende !== null ? `Volgende openingstijd: ${momentTekst(volgende)}. Tot dan blijft dit zoals het is.` : 'Tot dan blijft dit zoals het is.'}
        />
      </Kaart>
    );
  }
  if (c.slotModus === 'schema' && c.uitweg === 'kluis') {
    const einde = b.slot.lopendTijdvakEinde;
    return (
      <Kaart className="inst-slotmelding">
        <Regel
          icoon={IconLockOpen}
          titel="De kluis is open"
          onder={`Wijzigen kan nu${einde !== null ? `, tot ${momentTekst(einde)}` : ''}. Gaat het slot dicht, dan zit dit vast tot de volgende openingstijd.`}
        />
      </Kaart>
    );
  }
  return null;
}

type MinutenVeld = 'sleutelMinuten' | 'earnMinutes';

function MinutenRij({ titel, onder, veld, opties, uit = false, wijzig }: {
  titel: string;
  onder: string;
  veld: MinutenVeld;
  opties: number[];
  uit?: boolean;
  wijzig: SlotWijzig;
}) {
  const waarde = useBeeld().staat.config[veld];
  const zet = (w: number) => void wijzig({ [veld]: w });
  return (
    <Instelling titel={titel} onder={onder}>
      <div className="inst-minuten">
        <PilKeuze naam={titel} opties={opties} waarde={waarde} op={zet} label={(o) => `${o} min`} uit={uit} />
        <Stapper label={`${titel}: fijn afstellen`} waarde={waarde} min={1} max={120} op={zet} toon={(w) => `${w} min`} uit={uit} />
      </div>
    </Instelling>
  );
}

export function SlotInstellingen({ wijzig }: { wijzig: SlotWijzig }) {
  const b = useBeeld();
  const ga = useNavigatie();
  const c = b.staat.config;
  const dicht = b.slot.kluisDicht;
  const schema = c.slotModus === 'schema';

  return (
    <div className="inst-slotdeel">
      <Melding />
      <div className={`inst-slot${dicht ? ' dicht' : ''}`}>
        <Keuzegroep
          label="Hoe het slot opengaat"
          klasse="inst-modi"
          gekozen={c.slotModus}
          kies={(w) => wijzig({ slotModus: w })}
          uit={dicht}
          keuzes={MODI.map((m) => {
            const I = m.icoon;
            return {
              waarde: m.waarde,
              klasse: `kaart inst-kaartkeuze${m.waarde === c.slotModus ? ' gekozen' : ''}`,
              inhoud: (
                <>
                  <span className="inst-kaartkeuze-kop">
                    <I size={20} stroke={2} aria-hidden="true" />
                    <span className="titel">{m.titel}</span>
                    <span className="vink" aria-hidden="true" />
                  </span>
                  <span className="onder">{m.tekst}</span>
                  {m.waarde === 'schema' && !schema && b.scrollActief && (
                    <span className="goud">Je scroll-sessie stopt dan; de resttijd gaat terug in je tegoed.</span>
                  )}
                </>
              ),
            };
          })}
        />
        {schema ? (
          <>
            <Tijdvakken wijzig={wijzig} />
            <Uitweg wijzig={wijzig} />
            {c.uitweg !== 'kluis' && (
              <Kaart>
                <MinutenRij
                  titel="Sleutel opent"
                  onder="Zo lang gaat het slot open met één sleutel."
                  veld="sleutelMinuten"
                  opties={[5, 10, 15, 30]}
                  uit={dicht}
                  wijzig={wijzig}
                />
              </Kaart>
            )}
          </>
        ) : (
          <Kaart>
            <MinutenRij
              titel="Scroll-tijd per ronde"
              onder="Zoveel scroll-tegoed verdien je met elke ronde die je haalt."
              veld="earnMinutes"
              opties={[5, 10, 15, 20]}
              wijzig={wijzig}
            />
          </Kaart>
        )}
      </div>
      <p className="inst-verwijzing">
        Welke websites en apps op slot gaan, en het vangnet voor 18+, regel je bij Slot.{' '}
        <TekstKnop kleur="accent" op={() => ga('slot')}>
          Naar Slot
        </TekstKnop>
      </p>
    </div>
  );
}
