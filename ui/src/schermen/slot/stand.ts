// The lock screen's texts about where the lock stands.
import { momentTekst } from '../../formats';
import type { Beeld } from '../../typen';

export function inleiding(b: Beeld): string {
  if (b.voorkeuren.bereik === 'ronde') return 'Kies welke websites en apps op deze computer dichtgaan zolang de vlam brandt.';
  if (b.verdientTegoed) return 'Kies welke websites en apps op deze computer dichtgaan. Alleen verdiende scroll-tijd opent ze.';
  return 'Kies welke websites en apps op deze computer dichtgaan buiten je openingstijden.';
}

/** The status card's title; `iets` tells whether anything is locked. */
export function standTitel(b: Beeld, iets: boolean, nu: number): string {
  if (!iets) return 'Er staat nog niets op slot.';
  const hier = b.slot.hier;
  if (hier === null) {
    if (b.scrollActief && b.staat.scrollEndsAt !== null) return `Nu open tot ${momentTekst(b.staat.scrollEndsAt, nu)}.`;
    if (b.voorkeuren.bereik === 'ronde') return 'Gaat dicht zodra de vlam brandt.';
    if (b.slot.lopendTijdvakEinde !== null) return `Open tot ${momentTekst(b.slot.lopendTijdvakEinde, nu)}.`;
    return 'Nu open.';
  }
  if (hier.soort === 'ronde') return 'Dicht tot je ronde klaar is.';
  if (hier.soort === 'gesloten')
    return hier.open !== null ? `Dicht tot ${momentTekst(hier.open, nu)}.` : 'Dicht. Nog geen openingstijd ingesteld.';
  return 'Dicht tot je tegoed verzilvert.';
}
