import { useCallback, useEffect, useRef, useState } from 'react';
import { IconEye } from '@tabler/icons-react';
import { api } from '../brug/api';
import { probeer } from '../brug/bron';
import { zetKlokVerschil } from '../brug/klok';
import { Achtergrond } from '../onderdelen/Achtergrond';
import { Beperking } from '../onderdelen/Beperking';
import { GroteKnop } from '../onderdelen/knoppen';
import { Ringtekening } from '../tekening/Ringtekening';
import { Vlamtekening } from '../tekening/Vlamtekening';
import type { SchildStand } from '../typen';

/** The lock window: what is covered and the way onwards the program offers. */
export function SchildVenster() {
  const [stand, zetStand] = useState<SchildStand | null>(null);
  const [bezig, zetBezig] = useState(false);
  const bezigRef = useRef(false);

  const haal = useCallback(() => {
    api.schildStand().then(
      (s) => {
        if (s && typeof s === 'object') zetKlokVerschil(s.klokVerschil);
        zetStand(s ?? null);
      },
      () => {}, // the last state stays shown
    );
  }, []);

  const doe = useCallback(
    (actie: string) => {
      if (bezigRef.current) return;
      bezigRef.current = true;
      zetBezig(true);
      void probeer(api.schildActie(actie)).finally(() => {
        bezigRef.current = false;
        zetBezig(false);
        haal();
      });
    },
    [haal],
  );

  useEffect(() => {
    haal();
    const stopSchild = api.op('schild', haal);
    const stopBeeld = api.op('beeld', haal);
    // The lock window follows the lock each second, but not while it is hidden.
    const timer = setInterval(() => document.visibilityState !== 'hidden' && haal(), 1000);
    const toets = (e: KeyboardEvent) => {
      if (e.key === 'Escape') doe('oke');
    };
    window.addEventListener('keydown', toets);
    return () => {
      stopSchild();
      stopBeeld();
      clearInterval(timer);
      window.removeEventListener('keydown', toets);
    };
  }, [haal, doe]);

  if (!stand) return null;
  const t = stand.tekst;
  const brandt = stand.brandt && !t.open;
  return (
    <div className="schild-venster">
      <div className="schild kom-in-schild" key={stand.doelwit} role="alertdialog" aria-label={t.titel}>
        <Achtergrond fase={brandt ? 'burning' : 'atHearth'} warmY="26%" kracht={brandt ? 1 : 1.3} />
        <div className="greep" data-sleep="" />
        {stand.voorbeeld && (
          <span className="chip grijs voorbeeld">
            <IconEye size={14} aria-hidden="true" /> Voorbeeld
          </span>
        )}
        <div className="toneeltje">
          {brandt && <Ringtekening zijde={196} lijn={7} start={stand.rondeStart} einde={stand.rondeEinde} />}
          <div className="schild-vlam">
            {brandt ? (
              <Vlamtekening fase="burning" hoogte={104} schaal={stand.vlamSchaal} />
            ) : (
              <Vlamtekening fase="atHearth" hoogte={124} schaal={stand.vlamSchaal} />
            )}
          </div>
        </div>
        <h1 className="schild-titel">{t.titel}</h1>
        <p className="schild-onder">{t.ondertitel}</p>
        <Beperking tekst={stand.beperking ?? null} />
        <div className="schild-knoppen">
          {t.actie && <GroteKnop titel={t.actie.label} op={() => doe(t.actie!.soort)} uit={bezig} focus />}
          <GroteKnop titel={t.primair} soort="stil" op={() => doe('oke')} focus={!t.actie} />
        </div>
        <div className="merk">ZINDRA</div>
      </div>
    </div>
  );
}
