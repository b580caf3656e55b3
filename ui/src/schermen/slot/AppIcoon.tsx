// An application's icon, fetched lazily near the visible area and only once
// per path for the whole page.
import { useEffect, useRef, useSyncExternalStore } from 'react';
import { api } from '../../brug/api';
import { SlotMerk } from './merken';

/** Per path: the image address, null when fetching failed or there is none, absent while not fetched. */
const iconen = new Map<string, string | null>();
const onderweg = new Set<string>();
const abonnees = new Set<() => void>();
let versie = 0;

const abonneer = (f: () => void) => {
  abonnees.add(f);
  return () => void abonnees.delete(f);
};
const leesVersie = () => versie;

export function haalIcoon(pad: string): void {
  if (iconen.has(pad) || onderweg.has(pad)) return;
  onderweg.add(pad);
  api
    .appIcoon(pad)
    .then(
      (a) => (typeof a === 'string' && a.startsWith('data:image/') ? a : null),
      () => null,
    )
    .then((a) => {
      onderweg.delete(pad);
      iconen.set(pad, a);
      versie++;
      for (const f of [...abonnees]) f();
    });
}

/** For tests: forget every icon. */
export function vergeetIconen(): void {
  iconen.clear();
  onderweg.clear();
  versie++;
}

const MARGE = 160;

interface Props {
  naam: string;
  pad: string | undefined;
  /** The installed-apps list is still loading, so a path may yet turn up. */
  laadt: boolean;
}

export function AppIcoon({ naam, pad, laadt }: Props) {
  useSyncExternalStore(abonneer, leesVersie, leesVersie);
  const ref = useRef<HTMLSpanElement>(null);

  useEffect(() => {
    const el = ref.current;
    if (!pad || !el || iconen.has(pad)) return;
    if (typeof IntersectionObserver !== 'function') {
      haalIcoon(pad);
      return;
    }
    const bak = el.parentElement?.closest<HTMLElement>('.rol') ?? null;
    const kijker = new IntersectionObserver(
      (regels) => {
        if (regels.some((r) => r.isIntersecting)) {
          kijker.disconnect();
          haalIcoon(pad);
        }
      },
      { root: bak, rootMargin: `${MARGE}px` },
    );
    kijker.observe(el);
    return () => kijker.disconnect();
  }, [pad]);

  const icoon = pad ? iconen.get(pad) : undefined;
  let inhoud;
  if (icoon) inhoud = <img src={icoon} alt="" draggable={false} />;
  else if ((pad && icoon === undefined) || (!pad && laadt)) inhoud = <span className="plek" />;
  else inhoud = <SlotMerk naam={naam} maat={30} />;
  return (
    <span ref={ref} className="slot-app-icoon" aria-hidden="true">
      {inhoud}
    </span>
  );
}
