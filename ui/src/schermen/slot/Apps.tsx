// The applications on the lock of this computer, with the picker over the installed ones.
import { useMemo, useState } from 'react';
import { IconAppWindow, IconPlus, IconSearch } from '@tabler/icons-react';
import { api } from '../../brug/api';
import { useBeeld, useProbeer } from '../../brug/bron';
import { Blad } from '../../onderdelen/Blad';
import { Kaart, Regel } from '../../onderdelen/kaarten';
import { GroteKnop, KleineKnop } from '../../onderdelen/knoppen';
import type { AppRegel } from '../../typen';
import { AppIcoon } from './AppIcoon';
import { zoekApps } from './apps';
import { KLUIS_TIP, SlotSectie, SlotTeken, SlotWeg } from './merken';
import { appsTekst } from './sites';

const UITLEG = 'Een app op slot verdwijnt van je scherm en maakt plaats voor het slot; je werk erin blijft bewaard.';
const PLEKBALKEN = [38, 52, 30, 46, 34, 58, 42];

function useOpSlot() {
  const b = useBeeld();
  return useMemo(() => new Set(b.apps.map((a) => a.id.toLowerCase())), [b.apps]);
}

function Kiezer({ geinstalleerd, sluit }: { geinstalleerd: AppRegel[] | null; sluit: () => void }) {
  const b = useBeeld();
  const probeer = useProbeer();
  const opSlot = useOpSlot();
  const [vraag, zetVraag] = useState('');
  const dicht = b.slot.kluisDicht;
  const groepen = useMemo(() => (geinstalleerd ? zoekApps(geinstalleerd, vraag) : []), [geinstalleerd, vraag]);
  const schoon = vraag.trim();

  let lijst;
  if (geinstalleerd === null)
    lijst = (
      <div className="slot-laden" role="status" aria-label="Apps op deze computer zoeken">
        {PLEKBALKEN.map((w, i) => (
          <div key={w} className="slot-laadrij" style={{ animationDelay: `${i * 90}ms` }}>
            <span className="blok" />
            <span className="balk" style={{ width: `${w}%` }} />
          </div>
        ))}
      </div>
    );
  else if (groepen.length === 0)
    lijst = <p className="slot-leeg">{schoon ? `Geen app gevonden voor "${schoon}".` : 'Zindra vond geen apps op deze computer.'}</p>;
  else
    lijst = groepen.map((g) => (
      <div key={g.kop} className="slot-app-groep" role="group" aria-label={g.kop}>
        <div className="kopje">{g.kop}</div>
        {g.apps.map((a) => {
          const aan = opSlot.has(a.id.toLowerCase());
          const vast = aan && dicht;
          return (
            <button
              key={a.id}
              type="button"
              role="switch"
              aria-checked={aan}
              className={`slot-app-rij${aan ? ' aan' : ''}`}
              disabled={vast}
              title={vast ? KLUIS_TIP : undefined}
              onClick={() => void probeer(aan ? api.appWeg(a.id) : api.appErbij(a.id, a.naam))}
            >
              <AppIcoon naam={a.naam} pad={a.pad} laadt={false} />
              <span className="slot-app-naam">{a.naam}</span>
              <SlotTeken aan={aan} vast={vast} />
            </button>
          );
        })}
      </div>
    ));

  return (
    <Blad sluit={sluit} breed label="Kies apps">
      <div className="slot-kiezer">
        <div className="slot-kiezer-kop">
          <h2>Kies apps</h2>
          <p className="uitleg">{UITLEG}</p>
          {dicht && <p className="slot-kluis-regel">Kluis: wat je nu aanzet, kun je pas tijdens een openingstijd weer uitzetten.</p>}
          <span className="slot-veld">
            <IconSearch size={18} stroke={2} aria-hidden="true" />
            <input
              className="veld"
              type="search"
              placeholder="Zoek een app"
              aria-label="Zoek een app"
              autoComplete="off"
              spellCheck={false}
              value={vraag}
              onChange={(e) => zetVraag(e.target.value)}
              data-focus=""
            />
          </span>
        </div>
        <div className="slot-kiezer-lijst rol" aria-busy={geinstalleerd === null}>
          {lijst}
        </div>
        <div className="slot-kiezer-voet">
          <GroteKnop titel="Klaar" onder={b.apps.length > 0 ? `${appsTekst(b.apps.length)} op slot` : 'Nog geen apps op slot'} op={sluit} />
        </div>
      </div>
    </Blad>
  );
}

export function Apps({ geinstalleerd }: { geinstalleerd: AppRegel[] | null }) {
  const b = useBeeld();
  const probeer = useProbeer();
  const [kies, zetKies] = useState(false);
  const paden = useMemo(() => new Map((geinstalleerd ?? []).map((a) => [a.id.toLowerCase(), a.pad])), [geinstalleerd]);
  const n = b.apps.length;

  return (
    <SlotSectie id="slot-apps" kop="Apps" telling={n > 0 ? appsTekst(n) : undefined}>
      <Kaart className="slot-apps">
        {n === 0 ? (
          <Regel icoon={IconAppWindow} kleur="accent" titel="Nog geen apps op slot" onder={UITLEG} />
        ) : (
          <ul className="slot-app-lijst">
            {b.apps.map((a) => (
              <li key={a.id} className="slot-app">
                <AppIcoon naam={a.naam} pad={paden.get(a.id.toLowerCase())} laadt={geinstalleerd === null} />
                <span className="slot-app-naam">{a.naam}</span>
                <SlotWeg label={`Haal ${a.naam} van het slot`} vast={b.slot.kluisDicht} op={() => void probeer(api.appWeg(a.id))} />
              </li>
            ))}
          </ul>
        )}
        <div className="slot-apps-voet">
          <KleineKnop icoon={IconPlus} op={() => zetKies(true)}>
            Kies apps
          </KleineKnop>
        </div>
        {n > 0 && <p className="slot-klein">{UITLEG}</p>}
      </Kaart>
      {kies && <Kiezer geinstalleerd={geinstalleerd} sluit={() => zetKies(false)} />}
    </SlotSectie>
  );
}
