// The page's copy of the program's clock: system time plus the offset the
// program reports, so countdowns agree with the menu bar and the lock page.
import { useEffect, useState } from 'react';

let verschil = 0;

export function zetKlokVerschil(ms: unknown): void {
  verschil = typeof ms === 'number' && Number.isFinite(ms) ? ms : 0;
}

export function nu(): number {
  return Date.now() + verschil;
}

/** Delay until `marge` ms past the next whole period of the program's clock. */
export function totVolgendeTik(nuMs: number, periode: number, marge = 8): number {
  return periode - (((nuMs % periode) + periode) % periode) + marge;
}

const verborgen = () => typeof document !== 'undefined' && document.visibilityState === 'hidden';

/**
 * `nu` at the last tick; ticks 8 ms after each whole period of the program's
 * clock. A hidden page does not tick: nobody sees it, and every tick renders.
 * Shown again, it ticks at once.
 */
export function useNu(actief = true, periode = 1000): number {
  const [waarde, zet] = useState(nu);
  useEffect(() => {
    if (!actief) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const tik = () => {
      timer = undefined;
      if (verborgen()) return;
      const t = nu();
      zet(t);
      timer = setTimeout(tik, totVolgendeTik(t, periode));
    };
    const zichtbaarheid = () => {
      if (timer !== undefined) clearTimeout(timer);
      tik();
    };
    document.addEventListener('visibilitychange', zichtbaarheid);
    tik();
    return () => {
      document.removeEventListener('visibilitychange', zichtbaarheid);
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [actief, periode]);
  return waarde;
}

function dichtheid(): number {
  const r = typeof window !== 'undefined' ? window.devicePixelRatio : 0;
  return r > 0 ? r : 1;
}

/** The display's pixel ratio, following changes (a new media query after each one). */
export function usePixelDichtheid(): number {
  const [r, zet] = useState(dichtheid);
  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return;
    let mq: MediaQueryList | null = null;
    const volg = () => {
      mq?.removeEventListener('change', wissel);
      mq = window.matchMedia(`(resolution: ${dichtheid()}dppx)`);
      mq.addEventListener('change', wissel);
    };
    const wissel = () => {
      zet(dichtheid());
      volg();
    };
    volg();
    return () => mq?.removeEventListener('change', wissel);
  }, []);
  return r;
}
