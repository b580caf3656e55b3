// The welcome's steps, site tiles, demonstration and keys, as plain rules.
import { vraagtToestemming } from '../platform';
import type { CatalogusItem, Fase } from '../typen';

export type StapId = 'welkom' | 'werking' | 'slot' | 'toestemming' | 'blijf' | 'telefoon';

export const STAPPEN: { id: StapId; naam: string }[] = [
  { id: 'welkom', naam: 'Focus wordt een ritueel' },
  { id: 'werking', naam: 'Zo werkt het' },
  { id: 'slot', naam: 'Kies wat op slot gaat' },
  { id: 'toestemming', naam: 'Toestemming voor je browser' },
  { id: 'blijf', naam: 'Blijf erbij' },
  { id: 'telefoon', naam: 'Eén vlam op al je apparaten' },
];

export const stapNaam = (id: StapId) => STAPPEN.find((s) => s.id === id)!.naam;

/** The steps shown: the permission step only where reading tabs needs one, and only while sites are locked. */
export function zichtbareStappen(platform: string, slotAan: boolean): StapId[] {
  return STAPPEN.map((s) => s.id).filter((id) => id !== 'toestemming' || (vraagtToestemming(platform) && slotAan));
}

const plek = (id: StapId) => STAPPEN.findIndex((s) => s.id === id);

export function volgendeStap(huidig: StapId, getoond: StapId[]): StapId | null {
  return getoond.find((id) => plek(id) > plek(huidig)) ?? null;
}

export function vorigeStap(huidig: StapId, getoond: StapId[]): StapId | null {
  return [...getoond].reverse().find((id) => plek(id) < plek(huidig)) ?? null;
}

const VOORKEUR = ['Instagram', 'TikTok', 'YouTube', 'X', 'Reddit', 'Facebook', 'Netflix', 'Twitch', '#nieuws', 'LinkedIn', 'WhatsApp Web', 'Discord'];
const BEGIN = ['Instagram', 'TikTok', 'YouTube', 'X', 'Reddit'];

/** Twelve tiles: the well-known distractions first, then other whole sites in catalogue order. */
export function kiesTegels(catalogus: CatalogusItem[]): CatalogusItem[] {
  const gekozen: CatalogusItem[] = [];
  for (const naam of VOORKEUR) {
    const item = naam === '#nieuws' ? catalogus.find((c) => c.groep === 'nieuws') : catalogus.find((c) => c.naam === naam);
    if (item && !gekozen.includes(item)) gekozen.push(item);
  }
  for (const item of catalogus) {
    if (!gekozen.includes(item) && item.domeinen.every((d) => !d.includes('/'))) gekozen.push(item);
  }
  return gekozen.slice(0, 12);
}

/** The first choice: the tiles already wholly on the lock list, else five well-known ones. */
export function beginKeuze(tegels: CatalogusItem[], sites: string[]): Set<string> {
  if (sites.length > 0) {
    const op = new Set(sites);
    return new Set(tegels.filter((t) => t.domeinen.length > 0 && t.domeinen.every((d) => op.has(d))).map((t) => t.naam));
  }
  return new Set(tegels.filter((t) => BEGIN.includes(t.naam)).map((t) => t.naam));
}

/** What leaving the site step changes: rules of unchosen tiles to remove, rules of chosen ones to add. */
export function tegelWijziging(tegels: CatalogusItem[], keuze: Set<string>, sites: string[]): { weg: string[]; erbij: string[] } {
  const op = new Set(sites);
  const weg = tegels.filter((t) => !keuze.has(t.naam)).flatMap((t) => t.domeinen.filter((d) => op.has(d)));
  const erbij = tegels.filter((t) => keuze.has(t.naam)).flatMap((t) => t.domeinen);
  return { weg: [...new Set(weg)], erbij: [...new Set(erbij)] };
}

export const tegelNaam = (naam: string) => naam.replace(/ Web$/, '');

export function websitesOpSlot(n: number): string {
  if (n === 0) return 'Nog niets op slot';
  return n === 1 ? '1 website op slot' : `${n} websites op slot`;
}

export const DEMO: { fase: Fase; bijschrift: string; duur: number }[] = [
  { fase: 'atHearth', bijschrift: 'De vlam wacht op jou', duur: 2600 },
  { fase: 'burning', bijschrift: 'Focus · de vlam brandt', duur: 4400 },
  { fase: 'awaitingHearth', bijschrift: 'Ronde klaar · haal je beloning op', duur: 3800 },
];

/** The ring's fill while the burning part runs: full 600 ms before the part ends. */
export const demoStijging = (verstreken: number) => Math.min(1, verstreken / (DEMO[1].duur - 600));

/** The part shown and its ring: a held part wins, reduced motion shows the burning part at rest. */
export function demoBeeld(loopt: number, vast: number | null, minder: boolean, stijging: number): { deel: number; ring: number } {
  const deel = vast ?? (minder ? 1 : loopt);
  const ring = deel === 0 ? 0 : deel === 2 ? 1 : vast === 1 || minder ? 0.68 : stijging;
  return { deel, ring };
}

export type ToetsActie = 'vooruit' | 'terug' | null;

interface Toets {
  key: string;
  repeat: boolean;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  isComposing: boolean;
}

/** Escape goes back, Enter forwards, unless a key is held, a modifier is down or a focused button takes Enter itself. */
export function welkomToets(e: Toets, focusOpKnopMetRingen: boolean): ToetsActie {
  if (e.repeat || e.metaKey || e.ctrlKey || e.altKey || e.shiftKey || e.isComposing) return null;
  if (e.key === 'Escape') return 'terug';
  if (e.key === 'Enter') return focusOpKnopMetRingen ? null : 'vooruit';
  return null;
}

/** Whether the flame can be lit by hand at the end of the welcome. */
export const kanOntsteken = (handmatig: boolean, fase: Fase) => handmatig && (fase === 'atHearth' || fase === 'carried');
