// The way out of a closed lock in schedule mode: sums, strict sums or the vault.
import { useState } from 'react';
import { IconCalculator, IconCheck, IconHourglass, IconKey, IconLock, type Icon } from '@tabler/icons-react';
import { useBeeld } from '../../brug/bron';
import { momentTekst } from '../../formats';
import { BevestigBlad } from '../../onderdelen/Blad';
import { Kaart, Regel } from '../../onderdelen/kaarten';
import { Keuzegroep } from '../../onderdelen/keuzes';
import type { Uitweg as UitwegWaarde } from '../../typen';
import type { SlotWijzig } from './SlotInstellingen';
import { telt } from './tijdvakken';

const OPTIES: { waarde: UitwegWaarde; icoon: Icon; titel: string; tekst: string; reeks?: string }[] = [
  {
    waarde: 'sommen',
    icoon: IconCalculator,
    titel: 'Sommen',
    tekst: 'Eerder erbij? Los een paar sommen op voor een sleutel. Elke volgende sleutel die dag kost er meer.',
    reeks: '3 · 5 · 8 · 12 · 17 sommen',
  },
  {
    waarde: 'streng',
    icoon: IconHourglass,
    titel: 'Streng',
    tekst: 'Sommen, en na elke sleutel wacht je steeds langer op de volgende.',
    reeks: '15 · 30 · 60 · 120 min wachten',
  },
  {
    waarde: 'kluis',
    icoon: IconLock,
    titel: 'Kluis',
    tekst: 'Geen sleutel, geen uitweg. Deze instellingen zijn dan alleen tijdens een openingstijd aan te passen.',
  },
];

const KLUIS_UITLEG =
  'Buiten je openingstijden is er dan geen sleutel en geen uitweg. Ook dit kan dan alleen nog tijdens een openingstijd: deze instellingen aanpassen, websites en apps van het slot halen, met een schone lei beginnen en Zindra stoppen.';

/** The vault confirmation's explanation for the lock as it stands. */
export function kluisUitleg(open: boolean, volgende: number | null, nu?: number): string {
  if (open) return `${KLUIS_UITLEG} Het slot is nu open: tot het dichtgaat kun je nog terug.`;
  const erna = volgende !== null ? ` Volgende openingstijd: ${momentTekst(volgende, nu)}.` : '';
  return `${KLUIS_UITLEG} Het slot is nu dicht, dus dit gaat meteen in.${erna}`;
}

export function Uitweg({ wijzig }: { wijzig: SlotWijzig }) {
  const b = useBeeld();
  const [vraag, zetVraag] = useState(false);
  const huidig = b.staat.config.uitweg;
  const uit = b.slot.kluisDicht;
  const geenVak = !b.staat.config.tijdvakken.some(telt);

  return (
    <Kaart className="inst-uitweg kom-in">
      <Regel icoon={IconKey} titel="Uitweg" onder="Wat kan er buiten je openingstijden?" />
      <Keuzegroep
        label="Uitweg"
        klasse="inst-opties"
        gekozen={huidig}
        uit={uit}
        kies={(w) => {
          if (w === 'kluis') zetVraag(true);
          else wijzig({ uitweg: w });
        }}
        keuzes={OPTIES.map((o) => {
          const gekozen = o.waarde === huidig;
          const kanNiet = o.waarde === 'kluis' && geenVak && !gekozen;
          const I = o.icoon;
          return {
            waarde: o.waarde,
            kanNiet,
            klasse: `inst-optie${gekozen ? ' gekozen' : ''}${kanNiet ? ' kan-niet' : ''}`,
            inhoud: (
              <>
                <span className="inst-optie-kop">
                  <I size={18} stroke={2} aria-hidden="true" />
                  <span className="titel">{o.titel}</span>
                  <span className="vink" aria-hidden="true">
                    {gekozen && <IconCheck size={13} stroke={3} />}
                  </span>
                </span>
                <span className="inst-optie-tekst">{o.tekst}</span>
                {kanNiet ? (
                  <span className="inst-optie-reeks goud">Kan pas als er minstens één openingstijd staat; anders kom je er nooit meer bij.</span>
                ) : (
                  o.reeks && <span className="inst-optie-reeks">{o.reeks}</span>
                )}
              </>
            ),
          };
        })}
      />
      {vraag && (
        <BevestigBlad
          titel="Kluis kiezen?"
          uitleg={kluisUitleg(b.slot.reden === null, b.slot.volgendTijdvakStart)}
          doe="Kies de kluis"
          laat="Toch niet"
          op={() => wijzig({ uitweg: 'kluis' })}
          sluit={() => zetVraag(false)}
        />
      )}
    </Kaart>
  );
}
