// The tooltip of a bar or a heat-map cell, and the measured width both need.
import { useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { IconFlame } from '@tabler/icons-react';
import { duurTekst } from '../../formats';
import { rondesTekst, telTekst, type Som } from './dagboek';

export function ZweefInhoud({ titel, som, vandaag, gehaald, gemiddeld, verdienen }: {
  titel: string;
  som: Som;
  vandaag: boolean;
  gehaald: boolean;
  /** Week and month bars also give the average per counted day. */
  gemiddeld: boolean;
  verdienen: boolean;
}) {
  return (
    <>
      <div className="zweef-titel">
        <b>{titel}</b>
        {vandaag && <span className="zweef-vandaag">vandaag</span>}
        {gehaald && <IconFlame size={14} stroke={2.2} className="goud" role="img" aria-label="Dagdoel gehaald" />}
      </div>
      <div>
        {som.rondes === 0 ? (vandaag ? 'Nog geen ronde vandaag' : 'Geen rondes') : `${rondesTekst(som.rondes)} · ${duurTekst(som.focus)} focus`}
      </div>
      {gemiddeld && som.rondes > 0 && <div>Gemiddeld {duurTekst(Math.round(som.focus / Math.max(1, som.dagen)))} per dag</div>}
      {verdienen
        ? (som.verdiend > 0 || som.gescrold > 0) && (
            <div>
              {duurTekst(som.verdiend)} verdiend · {duurTekst(som.gescrold)} gescrold
            </div>
          )
        : som.sleutels > 0 && <div>{telTekst(som.sleutels, 'sleutel', 'sleutels')}</div>}
      {som.gedoofd > 0 && <div className="rood">{som.gedoofd} gedoofd</div>}
    </>
  );
}

/** The element's content width, following resizes; none before the first measurement. */
export function useBreedte<T extends HTMLElement>(): [RefObject<T | null>, number | null] {
  const ref = useRef<T>(null);
  const [breedte, zet] = useState<number | null>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const meet = () => {
      const w = el.clientWidth;
      zet(w > 0 ? w : null);
    };
    meet();
    if (typeof ResizeObserver !== 'function') return;
    const ro = new ResizeObserver(meet);
    ro.observe(el);
    return () => ro.disconnect();
  }, []);
  return [ref, breedte];
}
