// Where the lock holds on this computer: always, or only while the flame burns.
import { useRef, type KeyboardEvent } from 'react';
import { IconFlame, IconLock, type Icon } from '@tabler/icons-react';
import { api } from '../../brug/api';
import { useBeeld, useProbeer } from '../../brug/bron';
import { IcoonRond } from '../../onderdelen/kaarten';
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

const STAPPEN: Record<string, number> = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };

export function Bereik() {
  const b = useBeeld();
  const probeer = useProbeer();
  const groep = useRef<HTMLDivElement>(null);
  const gekozen = b.voorkeuren.bereik;
  const dicht = b.slot.kluisDicht;

  const toets = (e: KeyboardEvent) => {
    const stap = STAPPEN[e.key];
    if (!stap || !groep.current) return;
    e.preventDefault();
    const knoppen = [...groep.current.querySelectorAll<HTMLButtonElement>('button[role="radio"]')];
    const hier = knoppen.indexOf(document.activeElement as HTMLButtonElement);
    for (let i = 1; i <= knoppen.length; i++) {
      const k = knoppen[(((hier + stap * i) % knoppen.length) + knoppen.length) % knoppen.length];
      if (!k.disabled) {
        k.focus();
        return;
      }
    }
  };

  return (
    <SlotSectie id="slot-bereik" kop="Wanneer het slot hier geldt">
      <div className="slot-keuzes" role="radiogroup" aria-label="Wanneer het slot hier geldt" ref={groep} onKeyDown={toets}>
        {KEUZES.map((k) => {
          const aan = k.waarde === gekozen;
          const vast = dicht && !aan && k.waarde === 'ronde';
          return (
            <button
              key={k.waarde}
              type="button"
              role="radio"
              aria-checked={aan}
              tabIndex={aan ? 0 : -1}
              disabled={vast}
              className={`kaart slot-keuze${aan ? ' gloed accent gekozen' : ''}`}
              onClick={() => !aan && void probeer(api.zetBereik(k.waarde))}
            >
              <IcoonRond icoon={k.icoon} kleur={aan ? 'accent' : 'stil'} />
              <span className="slot-keuze-midden">
                <span className="titel">{k.titel}</span>
                <span className="onder">{k.uitleg}</span>
                {vast && <span className="slot-kluis-regel">{KLUIS_TIP}</span>}
              </span>
              <span className="bolletje" aria-hidden="true" />
            </button>
          );
        })}
      </div>
    </SlotSectie>
  );
}
