// The lock list's websites against the built-in catalogue: which entries are
// on, which rules are the user's own, and the texts that count them.
import type { CatalogusItem } from '../../typen';

export interface SiteSplitsing {
  /** Names of the catalogue entries whose every domain stands in the rules. */
  aan: Set<string>;
  /** The rules that no entry that is on covers, in list order. */
  eigen: string[];
  /** Entries that are on plus own sites. */
  telling: number;
}

const entryAan = (e: CatalogusItem, regels: Set<string>) => e.domeinen.length > 0 && e.domeinen.every((d) => regels.has(d));

export function splitsSites(regels: readonly string[], catalogus: readonly CatalogusItem[]): SiteSplitsing {
  const set = new Set(regels);
  const aan = new Set<string>();
  const gedekt = new Set<string>();
  for (const e of catalogus) {
    if (!entryAan(e, set)) continue;
    aan.add(e.naam);
    for (const d of e.domeinen) gedekt.add(d);
  }
  const eigen = [...new Set(regels)].filter((r) => !gedekt.has(r));
  return { aan, eigen, telling: aan.size + eigen.length };
}

export const GROEPEN: readonly (readonly [string, string])[] = [
  ['sociaal', 'Sociaal'],
  ['video', 'Video'],
  ['nieuws', 'Nieuws'],
  ['winkelen', 'Winkelen'],
  ['spel', 'Spellen'],
];

export interface Groep {
  id: string;
  naam: string;
  items: CatalogusItem[];
}

/** The catalogue by group in display order; unknown groups under "Overig", empty groups left out. */
export function groepeer(catalogus: readonly CatalogusItem[]): Groep[] {
  const bekend = new Set(GROEPEN.map(([id]) => id));
  const groepen: Groep[] = GROEPEN.map(([id, naam]) => ({ id, naam, items: catalogus.filter((e) => e.groep === id) }));
  groepen.push({ id: 'overig', naam: 'Overig', items: catalogus.filter((e) => !bekend.has(e.groep)) });
  return groepen.filter((g) => g.items.length > 0);
}

export const websitesTekst = (n: number) => (n === 1 ? '1 website' : `${n} websites`);
export const appsTekst = (n: number) => (n === 1 ? '1 app' : `${n} apps`);

/** "3 websites en 1 app", each part left out at 0. */
export function samenvatting(sites: number, apps: number): string {
  return [sites > 0 && websitesTekst(sites), apps > 0 && appsTekst(apps)].filter(Boolean).join(' en ');
}

/** "A", "A en B", "A, B en C". */
export function namenTekst(namen: readonly string[]): string {
  if (namen.length <= 1) return namen[0] ?? '';
  return `${namen.slice(0, -1).join(', ')} en ${namen[namen.length - 1]}`;
}

/** The add form's field split on blanks, commas and semicolons. */
export const splitsInvoer = (tekst: string) => tekst.split(/[\s,;]+/).filter((s) => s !== '');

const host = (regel: string) => regel.split('/')[0];

/** The name an own site's mark shows: the catalogue entry with a domain of the same host, else the rule. */
export function merkNaam(regel: string, catalogus: readonly CatalogusItem[]): string {
  const h = host(regel);
  return catalogus.find((e) => e.domeinen.some((d) => host(d) === h))?.naam ?? regel;
}

/** What the add form tells after `sites_erbij` answered with `antwoord`. */
export function toevoegUitslag(
  oud: readonly string[],
  antwoord: readonly string[],
  catalogus: readonly CatalogusItem[],
): { tekst: string; stijl: 'info' | 'succes' } | null {
  const was = new Set(oud);
  const nieuw = new Set(antwoord.filter((r) => !was.has(r)));
  if (nieuw.size === 0)
    return { tekst: antwoord.length === 1 ? `${antwoord[0]} stond al op de lijst.` : 'Die stonden al op de lijst.', stijl: 'info' };
  const e = catalogus.find((x) => x.domeinen.some((d) => nieuw.has(d)) && x.domeinen.every((d) => was.has(d) || nieuw.has(d)));
  return e ? { tekst: `${e.naam} staat nu aan.`, stijl: 'succes' } : null;
}
