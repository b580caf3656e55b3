// Keeps what the user is reading in place when a note appears or disappears
// above the visible part of the scroll container.
import { useLayoutEffect, type RefObject } from 'react';

function verschuiving(el: HTMLElement): { bak: HTMLElement; stap: number } | null {
  const bak = el.closest<HTMLElement>('.rol');
  if (!bak) return null;
  const notitie = el.getBoundingClientRect();
  if (notitie.bottom > bak.getBoundingClientRect().top) return null;
  const ouder = el.parentElement;
  const gat = ouder ? parseFloat(getComputedStyle(ouder).rowGap) || 0 : 0;
  return { bak, stap: notitie.height + gat };
}

export function useAnker(ref: RefObject<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const bij = verschuiving(el);
    if (bij) bij.bak.scrollTop += bij.stap;
    return () => {
      // Runs while the note is still in the document.
      const weg = el.isConnected ? verschuiving(el) : null;
      if (weg) weg.bak.scrollTop -= weg.stap;
    };
  }, [ref]);
}
