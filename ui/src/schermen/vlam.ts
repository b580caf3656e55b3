// What the flame screen shows, worked out from the view model: pure functions
// so the screen's rules can be checked without rendering.
import { geledenTekst, momentTekst } from '../formats';
import type { Beeld, CatalogusItem, SyncBeeld } from '../typen';
import { samenvatting, splitsSites } from './slot/sites';

const STANDAARD_DUUR = [15, 25, 45, 60];

/** The focus durations on offer; a configured value outside the four replaces 60. */
export function duurOpties(focusMinuten: number): number[] {
  if (STANDAARD_DUUR.includes(focusMinuten)) return STANDAARD_DUUR;
  return [15, 25, 45, focusMinuten].sort((a, b) => a - b);
}

/** A goal below 1 counts as 1 for the ring and the dots. */
export const doelVan = (dailyGoal: number) => Math.max(1, dailyGoal);

export interface Stippen {
  aantal: number;
  klaar: number;
  tekst: string | null;
  extra: boolean;
}

/** The goal dots: at most eight, then a count; rounds beyond the goal as "+n". */
export function doelStippen(rondes: number, dailyGoal: number): Stippen {
  const doel = doelVan(dailyGoal);
  const aantal = Math.min(doel, 8);
  const klaar = Math.min(rondes, aantal);
  if (doel > 8) return { aantal, klaar, tekst: `${Math.min(rondes, doel)}/${doel}`, extra: false };
  if (rondes > doel) return { aantal, klaar, tekst: `+${rondes - doel}`, extra: true };
  return { aantal, klaar, tekst: null, extra: false };
}

export function rondesVandaagTekst(rondes: number): string {
  if (rondes <= 0) return 'Nog geen ronde vandaag';
  return rondes === 1 ? '1 ronde vandaag' : `${rondes} rondes vandaag`;
}

export interface VerzilverKeuze {
  begin: number;
  opties: number[];
  /** The option labelled "Alles" (all the credit), when it was added. */
  alles: number | null;
}

/** The quick choices for spending `c` whole minutes of credit. */
export function verzilverKeuze(c: number): VerzilverKeuze {
  const opties = [5, 10, 15, 20].filter((m) => m <= c);
  const alles = opties.includes(c) ? null : c;
  if (alles !== null) opties.push(c);
  return { begin: Math.min(10, Math.max(1, c)), opties, alles };
}

/** How many sites are locked: a catalogue entry all of whose domains are on the list counts once. */
export const telSites = (sites: string[], catalogus: CatalogusItem[]): number => splitsSites(sites, catalogus).telling;

/** "3 websites en 1 app"; empty when nothing is locked. */
export const slotSamenvatting = samenvatting;

/** The line of the lock card. */
export function slotKaartRegel(b: Beeld, nuMs: number): string {
  const { slot, staat } = b;
  if (slot.kluisDicht) return 'Kluis: wijzigen kan tijdens een openingstijd.';
  const hier = slot.hier;
  if (hier === null) {
    if (b.scrollActief && staat.scrollEndsAt !== null) return `Nu open tot ${momentTekst(staat.scrollEndsAt, nuMs)}.`;
    if (b.voorkeuren.bereik === 'ronde') return 'Gaat dicht zodra de vlam brandt.';
    if (slot.lopendTijdvakEinde !== null) return `Open tot ${momentTekst(slot.lopendTijdvakEinde, nuMs)}.`;
    return 'Nu open.';
  }
  if (hier.soort === 'ronde') return 'Dicht tot je ronde klaar is.';
  if (hier.soort === 'gesloten')
    return hier.open !== null ? `Dicht tot ${momentTekst(hier.open, nuMs)}.` : 'Dicht. Nog geen openingstijd ingesteld.';
  return 'Dicht tot je tegoed verzilvert.';
}

export type SleutelKaart =
  | { soort: 'open'; regel: string }
  | { soort: 'ronde' }
  | { soort: 'kluis'; regel: string }
  | { soort: 'wachten'; regel: string }
  | { soort: 'sleutel'; regel: string; sommen: number };

/** The key card of schedule mode. */
export function sleutelKaart(b: Beeld, nuMs: number): SleutelKaart {
  const { slot } = b;
  if (slot.reden === null)
    return {
      soort: 'open',
      regel: slot.lopendTijdvakEinde !== null ? `Openingstijd tot ${momentTekst(slot.lopendTijdvakEinde, nuMs)}.` : 'Geen openingstijd actief.',
    };
  if (slot.reden.soort === 'ronde') return { soort: 'ronde' };
  const s = slot.volgendTijdvakStart !== null ? `Open om ${momentTekst(slot.volgendTijdvakStart, nuMs)}.` : 'Nog geen openingstijd ingesteld.';
  const blok = slot.sleutelBlokkade;
  if (blok?.soort === 'kluis') return { soort: 'kluis', regel: `${s} Geen sleutel, dat was de afspraak.` };
  if (blok?.soort === 'wachten') return { soort: 'wachten', regel: `${s} Volgende sleutel vanaf ${momentTekst(blok.tot, nuMs)}.` };
  return { soort: 'sleutel', regel: s, sommen: slot.sommenVoorSleutel };
}

/** The line of the fire card for a linked computer. */
export function vuurRegel(sync: SyncBeeld, nuMs: number): string {
  const anderen = sync.apparaten.filter((a) => !a.ik);
  const o =
    anderen.length === 0
      ? 'Nog alleen deze computer.'
      : anderen.length === 1
        ? `Samen met ${anderen[0].naam}.`
        : `Samen met ${anderen.length} andere apparaten.`;
  switch (sync.status) {
    case 'live':
      return `Live. ${o}`;
    case 'bij':
      return `Bijgewerkt${sync.laatsteSync !== null ? ` ${geledenTekst(sync.laatsteSync, nuMs)}` : ''}. ${o}`;
    case 'bezig':
      return 'Verbinden met je vuur.';
    case 'offline':
      return sync.wachtend > 0
        ? 'Geen verbinding. Je wijzigingen gaan mee zodra het weer kan.'
        : 'Geen verbinding. Hier loopt alles gewoon door.';
    default:
      return o;
  }
}
