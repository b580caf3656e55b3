// Where the lock holds on this computer: always, or only while the flame burns.
import { IconFlame, IconLock, type Icon } from '@tabler/icons-react';
import { api } from '../../brug/api';
import { useBeeld, useProbeer } from '../../brug/bron';
import { IcoonRond } from '../../onderdelen/kaarten';
import { Keuzegroep } from '../../onderdelen/keuzes';
import { KLUIS_TIP, SlotSectie } from './merken';

type BereikWaarde = 'altijd' | 'ronde';

const KEUZES: { waarde: BereikWaarde; icoon: Icon; titel: string; uitleg: string }[] = [
  { waarde: 'altijd', icoon: IconLock, titel: 'Altijd', uitleg: 'Zoals op je telefoon: dicht tot tegoed, een openingstijd of een sleutel het opent.' },
  {
    waarde: 'ronde',
    icoon: IconFlame,
    titel: 'Alleen tijdens een ronde',
    uitleg: 'Voor een computer waar je de rest van de dag overal bij moet kunnen: het slot gaat dicht zodra de vlam brandt.',
  },
];

export function Bereik() {
  const b = useBeeld();
  const probeer = useProbeer();
  const gekozen = b.voorkeuren.bereik;
  const dicht = b.slot.kluisDicht;

  return (
    <SlotSectie id="slot-bereik" kop="Wanneer het slot hier geldt">
      <Keuzegroep
        label="Wanneer het slot hier geldt"
        klasse="slot-keuzes"
        gekozen={gekozen}
        kies={(w) => void probeer(api.zetBereik(w))}
        keuzes={KEUZES.map((k) => {
          const aan = k.waarde === gekozen;
          const vast = dicht && !aan && k.waarde === 'ronde';
          return {
            waarde: k.waarde,
            uit: vast,
            klasse: `kaart slot-keuze${aan ? ' gloed accent gekozen' : ''}`,
            inhoud: (
              <>
                <IcoonRond icoon={k.icoon} kleur={aan ? 'accent' : 'stil'} />
                <span className="slot-keuze-midden">
                  <span className="titel">{k.titel}</span>
                  <span className="onder">{k.uitleg}</span>
                  {vast && <span className="slot-kluis-regel">{KLUIS_TIP}</span>}
                </span>
                <span className="bolletje" aria-hidden="true" />
              </>
            ),
          };
        })}
      />
    </SlotSectie>
  );
}
