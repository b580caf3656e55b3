// The lock screen: what the lock closes on this computer, and when.
import { useCallback, useEffect, useRef, useState } from 'react';
import { IconArrowDown, IconLockSquareRounded, IconShieldExclamation } from '@tabler/icons-react';
import { api } from '../brug/api';
import { useBeeld, useCatalogus } from '../brug/bron';
import { momentTekst } from '../formats';
import type { AppRegel } from '../typen';
import type { SchermProps } from '../vensters/schermen';
import { useAnker } from './slot/anker';
import { Apps } from './slot/Apps';
import { Bereik } from './slot/Bereik';
import { Browsers } from './slot/Browsers';
import { namenTekst, splitsSites } from './slot/sites';
import { inleiding } from './slot/stand';
import { SlotStand } from './slot/SlotStand';
import { Vangnet } from './slot/Vangnet';
import { Websites } from './slot/Websites';
import '../stijl/slot.css';

export const FLITS_MS = 1800;

const minderBeweging = () => typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;

function KluisNoot() {
  const b = useBeeld();
  const ref = useRef<HTMLDivElement>(null);
  useAnker(ref);
  const volgende = b.slot.volgendTijdvakStart;
  return (
    <div ref={ref} className="slot-kluis" role="note">
      <IconLockSquareRounded size={20} stroke={2} aria-hidden="true" />
      <p>
        <strong>Kluis: wijzigen kan tijdens een openingstijd.</strong> Erbij zetten kan altijd, weghalen niet.
        {volgende !== null && ` Volgende openingstijd: ${momentTekst(volgende)}.`}
      </p>
    </div>
  );
}

function ToestemmingKaart({ namen, op }: { namen: string[]; op: () => void }) {
  const ref = useRef<HTMLButtonElement>(null);
  useAnker(ref);
  return (
    <button ref={ref} type="button" className="kaart gloed accent slot-toestemming kom-in" onClick={op}>
      <span className="icoon-rond accent">
        <IconShieldExclamation size={22} stroke={2} aria-hidden="true" />
      </span>
      <span className="midden">
        <span className="titel">Zindra mag nog niet meekijken in {namenTekst(namen)}</span>
        <span className="onder">Zonder toestemming gaat de hele browser dicht zolang er websites op slot staan.</span>
      </span>
      <span className="slot-regel-het">
        Regel het
        <IconArrowDown size={16} stroke={2.2} aria-hidden="true" />
      </span>
    </button>
  );
}

export function SlotScherm({ actie, klaar }: SchermProps) {
  const b = useBeeld();
  const catalogus = useCatalogus();
  const [geinstalleerd, zetGeinstalleerd] = useState<AppRegel[] | null>(null);
  const [flits, zetFlits] = useState(false);
  const flitsTimer = useRef<ReturnType<typeof setTimeout>>(undefined);

  useEffect(() => {
    let levend = true;
    api.appsLijst().then(
      (l) => levend && zetGeinstalleerd(Array.isArray(l) ? l : []),
      () => levend && zetGeinstalleerd([]),
    );
    return () => {
      levend = false;
      clearTimeout(flitsTimer.current);
    };
  }, []);

  const naarBrowsers = useCallback(() => {
    const sectie = document.getElementById('slot-browsers');
    if (!sectie) return;
    sectie.scrollIntoView({ block: 'start', behavior: minderBeweging() ? 'auto' : 'smooth' });
    (sectie.querySelector<HTMLElement>('button:not([disabled])') ?? sectie).focus({ preventScroll: true });
    clearTimeout(flitsTimer.current);
    // Off and on again, so that a second scroll restarts the flash.
    zetFlits(false);
    requestAnimationFrame(() => zetFlits(true));
    flitsTimer.current = setTimeout(() => zetFlits(false), FLITS_MS);
  }, []);

  useEffect(() => {
    if (actie !== 'browsers') return;
    naarBrowsers();
    klaar();
  }, [actie, klaar, naarBrowsers]);

  const splitsing = splitsSites(b.bureaublad.sites, catalogus);
  return (
    <div className="pagina rol slot-scherm">
      <div className="kolom slot-kolom">
        <header className="slot-kop">
          <h2 className="titel">Slot</h2>
          <p className="inleiding">{inleiding(b)}</p>
        </header>
        {b.slot.kluisDicht && <KluisNoot />}
        {b.toestemmingNodig.length > 0 && <ToestemmingKaart namen={b.toestemmingNodig} op={naarBrowsers} />}
        <SlotStand sites={splitsing.telling} />
        <Bereik />
        <div className="slot-raster">
          <Websites splitsing={splitsing} />
          <div className="slot-zij">
            <Apps geinstalleerd={geinstalleerd} />
            <Browsers flits={flits} />
            <Vangnet />
          </div>
        </div>
      </div>
    </div>
  );
}
