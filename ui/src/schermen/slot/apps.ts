// Searching and grouping the installed applications for the picker.
import type { AppRegel } from '../../typen';

/** Decomposed, combining marks U+0300–U+036F removed, lower case: "Café" and "cafe" meet. */
export const vouw = (s: string) => s.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();

const volgorde = new Intl.Collator('nl', { sensitivity: 'base' });

export interface AppGroep {
  kop: string;
  apps: AppRegel[];
}

/** The matches of a query, sorted by name, suggested ones first under their own heading. */
export function zoekApps(apps: readonly AppRegel[], vraag: string): AppGroep[] {
  const v = vouw(vraag.trim());
  const treffers = apps.filter((a) => vouw(a.naam).includes(v)).sort((a, b) => volgorde.compare(a.naam, b.naam));
  if (treffers.length === 0) return [];
  const voorgesteld = treffers.filter((a) => a.voorgesteld);
  if (voorgesteld.length === 0) return [{ kop: 'Apps op deze computer', apps: treffers }];
  const rest = treffers.filter((a) => !a.voorgesteld);
  return [{ kop: 'Vaak afleidend', apps: voorgesteld }, ...(rest.length > 0 ? [{ kop: 'Alle andere apps', apps: rest }] : [])];
}
